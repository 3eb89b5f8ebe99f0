/*
 * Checks how an attribute list overrides the fields of an enrollee record that is already filled.
 * Each test starts from a record of known defaults, applies a list built with the helpers of
 * attr_test_support.h and compares the outcome. Attributes that are absent, or text attributes of
 * the wrong type, must leave the default in place, while a UUID of the wrong type is cleared.
 * Converted strings are kept in a separate text holder that the test owns, which has to live as
 * long as the record's text pointers are read.
 */
#include "fill_enrollee_info.h"

#include <gtest/gtest.h>

#include <cstring>

#include "attr_test_support.h"

namespace {

// A record with recognisable defaults in every field FillEnrolleeInfo may change.
EnrolleeInfo Defaults() {
    // Fields not set below stay zero, among them DevicePasswordID, which a later test expects to
    // be still 0 after a list offered 4.
    EnrolleeInfo info{};
    std::memset(info.Uuid, 0xEE, sizeof(info.Uuid));
    info.Manufacturer = info.ModelName = info.ModelNumber = info.SerialNumber = info.DeviceName =
        "default";
    info.DevicePassword = "12345670";
    info.ConfigMethods = info.SelectedRegistrarConfigMethods = info.ConnectionTypeFlags = 7;
    info.AuthenticationTypeFlags = info.EncryptionTypeFlags = info.OSVersion = 7;
    info.RFBand = info.ConfigurationError = 7;
    return info;
}

// Field by field (the record has padding).
void ExpectSame(const EnrolleeInfo& a, const EnrolleeInfo& b) {
    EXPECT_EQ(std::memcmp(a.MacAddress, b.MacAddress, 6), 0);
    EXPECT_EQ(std::memcmp(a.Uuid, b.Uuid, 16), 0);
    for (auto field :
         {&EnrolleeInfo::Manufacturer, &EnrolleeInfo::ModelName, &EnrolleeInfo::ModelNumber,
          &EnrolleeInfo::SerialNumber, &EnrolleeInfo::DeviceName, &EnrolleeInfo::DevicePassword}) {
        // The text fields are compared as pointers. Two records from Defaults share the same
        // literals, so even an equal text put in place of a default would count as a change.
        EXPECT_EQ(a.*field, b.*field);
    }
    for (auto field : {&EnrolleeInfo::DevicePasswordID, &EnrolleeInfo::RFBand,
                       &EnrolleeInfo::ConnectionTypeFlags, &EnrolleeInfo::AuthenticationTypeFlags,
                       &EnrolleeInfo::EncryptionTypeFlags, &EnrolleeInfo::OSVersion,
                       &EnrolleeInfo::ConfigurationError, &EnrolleeInfo::ConfigMethods,
                       &EnrolleeInfo::SelectedRegistrarConfigMethods}) {
        EXPECT_EQ(a.*field, b.*field);
    }
    EXPECT_EQ(a.PrimaryDeviceCategory, b.PrimaryDeviceCategory);
    EXPECT_EQ(a.PrimaryDeviceSubCategory, b.PrimaryDeviceSubCategory);
    EXPECT_EQ(a.UpnpDevice, b.UpnpDevice);
    EXPECT_EQ(a.UseUpnp, b.UseUpnp);
    EXPECT_EQ(a.ConfigureAp, b.ConfigureAp);
    EXPECT_EQ(std::memcmp(a.PeerMacAddress, b.PeerMacAddress, 6), 0);
    EXPECT_EQ(a.WpsEapolStart, b.WpsEapolStart);
}

ComPtr<IKrlAttrList> List() {
    ComPtr<IKrlAttrList> list;
    EXPECT_EQ(CreateKrlAttrList(list.Put()), S_OK);
    return list;
}

TEST(FillEnrolleeInfo, AListWithOnlyTheOsVersionChangesOnlyTheOsVersion) {
    ComPtr<IKrlAttrList> list = List();
    // The value has its top bit set and is negative as a LONG. It must reach the unsigned field
    // with the same 32 bits.
    list->AddItem(KrlAttr_OSVersion, I4(static_cast<LONG>(0x80000001)).Get());
    EnrolleeInfo info = Defaults();
    KrlTextHolder texts;
    FillEnrolleeInfo(false, list.Get(), &info, &texts);
    EnrolleeInfo expected = Defaults();
    expected.OSVersion = 0x80000001;
    ExpectSame(info, expected);
    EXPECT_TRUE(texts.empty());
}

TEST(FillEnrolleeInfo, EveryAttributeOverridesItsField) {
    ComPtr<IKrlAttrList> list = List();
    list->AddItem(KrlAttr_ConfigMethods, I2(static_cast<SHORT>(0x8008)).Get());
    list->AddItem(KrlAttr_SelectedRegistrarConfigMethods, I4(0x10080).Get());  // low 16 bits
    list->AddItem(KrlAttr_ConnectionTypeFlags, I2(1).Get());
    list->AddItem(KrlAttr_AuthenticationTypeFlags, I2(0x22).Get());
    list->AddItem(KrlAttr_EncryptionTypeFlags, I2(0x0C).Get());
    list->AddItem(KrlAttr_RFBand, I2(3).Get());
    list->AddItem(KrlAttr_ConfigurationError, I2(12).Get());
    list->AddItem(KrlAttr_DeviceName, Text(u"Caf\u00E9 PC").Get());
    list->AddItem(KrlAttr_Manufacturer, Text(u"Maker").Get());
    list->AddItem(KrlAttr_ModelName, Text(u"Model").Get());
    list->AddItem(KrlAttr_ModelNumber, Text(u"42").Get());
    list->AddItem(KrlAttr_SerialNumber, I4(5).Get());  // not text: ignored
    list->AddItem(KrlAttr_UUID_E, Bytes(Hex("0102")).Get());
    list->AddItem(KrlAttr_UUID_R, Text(u"not bytes").Get());
    list->AddItem(KrlAttr_DevicePasswordID, I2(4).Get());  // never taken from the list

    EnrolleeInfo info = Defaults();
    KrlTextHolder texts;
    FillEnrolleeInfo(false, list.Get(), &info, &texts);
    // 0x8008 as a SHORT is -32760, and widening it to 32 bits fills the upper half with ones. The
    // I4 value below is treated differently: 0x10080 loses its upper half and leaves 0x80.
    EXPECT_EQ(info.ConfigMethods, 0xFFFF8008u);  // sign-extended
    EXPECT_EQ(info.SelectedRegistrarConfigMethods, 0x80u);
    EXPECT_EQ(info.ConnectionTypeFlags, 1u);
    EXPECT_EQ(info.AuthenticationTypeFlags, 0x22u);
    EXPECT_EQ(info.EncryptionTypeFlags, 0x0Cu);
    EXPECT_EQ(info.RFBand, 3u);
    EXPECT_EQ(info.ConfigurationError, 12u);
    EXPECT_STREQ(info.DeviceName, "Caf\xE9 PC");  // ANSI code page
    EXPECT_STREQ(info.Manufacturer, "Maker");
    EXPECT_STREQ(info.ModelName, "Model");
    EXPECT_STREQ(info.ModelNumber, "42");
    EXPECT_STREQ(info.SerialNumber, "default");
    // One entry for each converted text: device name, manufacturer, model name and model number.
    // The serial number was an I4 and adds none.
    EXPECT_EQ(texts.size(), 4u);
    // Two bytes were given, so the other 14 must be zero, with nothing left of the 0xEE default.
    const BYTE padded[16] = {1, 2};
    EXPECT_EQ(std::memcmp(info.Uuid, padded, 16), 0);
    EXPECT_EQ(info.DevicePasswordID, 0u);
    EXPECT_STREQ(info.DevicePassword, "12345670");

    // A registrar takes UUID-R; a value that is not a byte array gives zeros.
    FillEnrolleeInfo(true, list.Get(), &info, &texts);
    // The record still held 01 02 from the first call, so zeros here show that the field was
    // cleared and not merely left alone.
    const BYTE zeros[16] = {};
    EXPECT_EQ(std::memcmp(info.Uuid, zeros, 16), 0);
}

}  // namespace
