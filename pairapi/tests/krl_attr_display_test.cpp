/*
 * Checks the text that GetKrlAttrString makes of an attribute id and its variant value. One table
 * pairs ids and values with the expected value text, and a single loop runs each row twice, once
 * as name, suffix and value and once as the bare value, so a row states its expectation only once.
 * The expected name comes from FindKrlAttrDescriptor, so each id in the table needs a descriptor.
 * The name-only form and an unknown id are checked after the loop.
 */
#include "krl_attr_display.h"

#include <gtest/gtest.h>

#include "attr_test_support.h"

namespace {

// Builds a VT_UI2 array by copying straight into the array's data, so each word is in host byte
// order. That is why 0x1234, 0xABCD is expected as 3412CDAB: the text goes byte by byte, low byte
// first.
ComVariant Words(std::initializer_list<USHORT> words) {
    ComVariant v;
    v.Get().vt = VT_ARRAY | VT_UI2;
    v.Get().parray = SafeArrayCreateVector(VT_UI2, 0, static_cast<ULONG>(words.size()));
    std::copy(words.begin(), words.end(), static_cast<USHORT*>(v.Get().parray->pvData));
    return v;
}

TEST(KrlAttrDisplay, DisplayCases) {
    struct Case {
        DWORD id;
        ComVariant value;
        std::u16string expected;  // with flags 3 and the suffix " : "
    };
    // A VT_R8 value for an attribute that is otherwise shown from integers gives an empty text,
    // not an error.
    ComVariant real;
    real.Get().vt = VT_R8;
    real.Get().dblVal = 1.5;
    // Flag values are split into named bits: 0x23 is 0x20 + 0x2 + 0x1, while 0x43 leaves 0x40
    // without a name and so ends in UNKNOWN MASKS. I2(-1) is sign-extended to 32 bits before it is
    // printed, hence 0xFFFFFFFF.
    Case cases[] = {
        {KrlAttr_AuthenticationTypeFlags, I2(0x23), u"(0x23) Open, WPAPSK, WPA2PSK"},
        {KrlAttr_AuthenticationTypeFlags, I2(0x43), u"(0x43) Open, WPAPSK,UNKNOWN MASKS"},
        {KrlAttr_AuthenticationTypeFlags, I2(0), u"(0x0) "},
        {KrlAttr_EncryptionTypeFlags, I4(0x1000C), u"(0xC) TKIP, AES"},  // low 16 bits
        {KrlAttr_ConfigMethods, I2(0x188),
         u"(0x188) KrlConfigMethod_Display, KrlConfigMethod_PushButton, KrlConfigMethod_Keypad"},
        {KrlAttr_RFBand, I2(3), u"(0x3) KrlRFBand_24GHz, KrlRFBand_50GHz"},
        {KrlAttr_MessageType, I2(5), u"KrlMsgType_M2"},
        {KrlAttr_MessageType, I2(0), u"(0x0) ,UNKNOWN"},
        {KrlAttr_MessageType, I2(-1), u"(0xFFFFFFFF) ,UNKNOWN"},
        {KrlAttr_AuthenticationType, I2(0x20), u"WPA2PSK"},
        {KrlAttr_EncryptionType, I2(8), u"AES"},
        {KrlAttr_ConfigurationError, I2(18), u"KrlConfigError_DevicePasswordAuthFailure"},
        {KrlAttr_ConnectionType, I2(2), u"Ad-Hoc"},
        {KrlAttr_DevicePasswordID, I2(4), u"KrlDevicePasswordID_PushButton"},
        {KrlAttr_RequestType, I2(3), u"KrlRequestType_WLANManagerRegistrar"},
        {KrlAttr_SimpleConfigState, I2(2), u"KrlSimpleConfigState_Configured"},
        {KrlAttr_AssociationState, I2(1), u"KrlAssocState_ConnectionSuccess"},
        {KrlAttr_Credential, I2(0), u"{"},
        {KrlAttr_SimpleConfigIEs, I2(0), u"{"},
        {KrlAttr_RadioEnabled, Bool(VARIANT_TRUE), u"true"},
        {KrlAttr_RadioEnabled, Bool(1), u"false"},  // only VARIANT_TRUE is true
        {KrlAttr_APChannel, I2(-1), u"0xFFFFFFFF"},
        {KrlAttr_OSVersion, I4(0x80000001), u"0x80000001"},
        {KrlAttr_SSID, Text(u"home"), u"home"},
        {KrlAttr_UUID_E, Bytes(Hex("00ff10")), u"00FF10"},
        {KrlAttr_Data, Words({0x1234, 0xABCD}), u"3412CDAB"},
        {KrlAttr_APChannel, real, u""},
        // Secrets never show.
        {KrlAttr_NetworkKey, Text(u"secret"), u"[DELETED]"},
        {KrlAttr_NewPassword, Text(u"secret"), u"[DELETED]"},
        {KrlAttr_OOBDevicePassword, Text(u"secret"), u"[DELETED]"},
        {KrlAttr_RekeyKey, Bytes(Hex("0102")), u"[DELETED]"},
        {KrlAttr_E_SNonce1, Bytes(Hex("0102")), u"[DELETED]"},
        {KrlAttr_E_SNonce2, Bytes(Hex("0102")), u"[DELETED]"},
        {KrlAttr_R_SNonce1, Bytes(Hex("0102")), u"[DELETED]"},
        {KrlAttr_R_SNonce2, Bytes(Hex("0102")), u"[DELETED]"},
    };
    for (Case& c : cases) {
        const KrlAttrDescriptor* descriptor = FindKrlAttrDescriptor(c.id);
        ASSERT_NE(descriptor, nullptr);
        const std::u16string name = descriptor->name;
        EXPECT_EQ(Narrow(GetKrlAttrString(c.id, c.value.Get(), 3, u" : ")),
                  Narrow(name + u" : " + c.expected));
        // Flag 2 alone drops the name and the suffix, so a null suffix will do.
        EXPECT_EQ(Narrow(GetKrlAttrString(c.id, c.value.Get(), 2, nullptr)), Narrow(c.expected));
    }
    EXPECT_EQ(GetKrlAttrString(KrlAttr_SSID, Text(u"x").Get(), 1, nullptr), u"KrlAttr_SSID");
    EXPECT_EQ(GetKrlAttrString(3, I2(0).Get(), 3, u" : "),
              u"GetKrlAttrString:: Unknown Attrib: 0x3");
}

}  // namespace
