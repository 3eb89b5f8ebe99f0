// The run's device record: the copy made from EnrolleeInfo and the clearing of a new run object.
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Several numbers are wider than the field they are sent in, so the copy has to cut them: 0x1204
// becomes 0x04 in one byte, 0x10023 becomes 0x0023 in two.
EnrolleeInfo MakeInfo() {
    EnrolleeInfo info{};
    std::memset(info.MacAddress, 0x0A, sizeof info.MacAddress);
    std::memset(info.Uuid, 0x0B, sizeof info.Uuid);
    info.Manufacturer = "Maker";
    info.ModelName = "Model";
    // A null string must arrive as an empty one.
    info.ModelNumber = nullptr;
    info.SerialNumber = "S1";
    info.DeviceName = "Device";
    info.DevicePassword = "12345670";
    info.DevicePasswordID = 0x1204;
    // 7 and 9 differ from the 1 and 1 that M1 carries, so taking them over by mistake would show.
    info.PrimaryDeviceCategory = 7;
    info.PrimaryDeviceSubCategory = 9;
    info.RFBand = 0x103;
    info.ConnectionTypeFlags = 0x201;
    info.AuthenticationTypeFlags = 0x10023;
    info.EncryptionTypeFlags = 0x1000F;
    info.OSVersion = 0x80000601;
    info.ConfigurationError = 0x10001;
    info.ConfigMethods = 0x30084;
    info.SelectedRegistrarConfigMethods = 0x40088;
    info.UseUpnp = false;
    info.ConfigureAp = true;
    std::memset(info.PeerMacAddress, 0x0C, sizeof info.PeerMacAddress);
    info.WpsEapolStart = true;
    return info;
}

TEST_F(ExchangeTest, EnrolleeInfoIsCopiedWithTheFieldWidthsSent) {
    // Credentials and an extension are set before the copy, to show that it leaves both alone.
    const ScBytes credentials = enrollee.device.Credentials = Hex("100E 0000");
    *enrollee.device.ExtensionBuffer(ScMsg_M1, false) = Hex("1049 0000");
    CopyEnrolleeInfo(enrollee.device, MakeInfo());
    const ScDeviceInfo& d = enrollee.device;
    EXPECT_EQ(ToHex(ByteSpan(d.MacAddress)), "0A0A0A0A0A0A");
    EXPECT_EQ(d.Manufacturer, "Maker");
    EXPECT_EQ(d.ModelNumber, "");
    EXPECT_EQ(std::string(d.DevicePassword.begin(), d.DevicePassword.end()), "12345670");
    EXPECT_EQ(d.DevicePasswordID, 0x04u);
    EXPECT_EQ(d.RFBand, 0x03u);
    EXPECT_EQ(d.ConnectionTypeFlags, 0x01u);
    EXPECT_EQ(d.AuthenticationTypeFlags, 0x23u);
    EXPECT_EQ(d.EncryptionTypeFlags, 0x0Fu);
    EXPECT_EQ(d.ConfigurationError, 0x01u);
    EXPECT_EQ(d.ConfigMethods, 0x84u);
    EXPECT_EQ(d.SelectedRegistrarConfigMethods, 0x88u);
    // Four bytes wide, so nothing is cut and the top bit stays.
    EXPECT_EQ(d.OSVersion, 0x80000601u);
    EXPECT_TRUE(d.ConfigureAp);
    EXPECT_TRUE(d.WpsEapolStart);
    EXPECT_EQ(ToHex(ByteSpan(d.PeerMacAddress)), "0C0C0C0C0C0C");
    EXPECT_EQ(ToHex(d.Credentials), ToHex(credentials));
    EXPECT_EQ(ToHex(*d.ExtensionBuffer(ScMsg_M1, false)), "10490000");

    // The category fields are not taken: M1 always says category 1, sub-category 1.
    CScMessagePtr m1 = Build(ScMsg_M1);
    ScBytes type;
    ASSERT_TRUE(m1->GetTlvValue(KrlAttr_PrimaryDeviceType, type));
    // Category 0001, then 0050F204, then sub-category 0001.
    EXPECT_EQ(ToHex(type), "00010050F2040001");
}

// Clearing empties the device's description and, unlike the copy, the credentials. ConfigureAp,
// WpsEapolStart, the peer's address and the extensions stay, so those set earlier still hold for
// the next run.
TEST_F(ExchangeTest, ClearingKeepsTheRunParametersAndExtensions) {
    CopyEnrolleeInfo(enrollee.device, MakeInfo());
    enrollee.device.Credentials = Hex("100E 0000");
    *enrollee.device.ExtensionBuffer(ScMsg_M8, true) = Hex("1049 0000");
    // The fields are filled first, so an empty one afterwards is the work of this call.
    ClearEnrolleeInfo(enrollee.device);
    const ScDeviceInfo& d = enrollee.device;
    EXPECT_EQ(ToHex(ByteSpan(d.MacAddress)), "000000000000");
    EXPECT_TRUE(d.Manufacturer.empty());
    EXPECT_TRUE(d.DevicePassword.empty());
    EXPECT_EQ(d.ConfigMethods, 0u);
    EXPECT_TRUE(d.Credentials.empty());
    EXPECT_TRUE(d.ConfigureAp);
    EXPECT_TRUE(d.WpsEapolStart);
    EXPECT_EQ(ToHex(ByteSpan(d.PeerMacAddress)), "0C0C0C0C0C0C");
    EXPECT_EQ(ToHex(*d.ExtensionBuffer(ScMsg_M8, true)), "10490000");
    // A message without an extension buffer gives null, and so does a type just below M1, so
    // callers must check before they dereference.
    EXPECT_EQ(d.ExtensionBuffer(ScMsg_WscAck, false), nullptr);
    EXPECT_EQ(d.ExtensionBuffer(ScMsg_M1 - 1, true), nullptr);
}

}  // namespace
