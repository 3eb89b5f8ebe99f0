// The registrar's handling of one run, against a scripted registration-protocol library: what it
// does with the access point's M7 settings by supplicant type, which credentials it writes for
// M8, which events the client hears, and the password it announces.
#include <gtest/gtest.h>

#include "fake_upnp_access_point.h"
#include "krl_supplicant.h"
#include "krl_upnp_device.h"
#include "registrar_fixture.h"
#include "registry_testing/temp_registry.h"
#include "scripted_registrar_run.h"
#include "upnp_testing/fake_network.h"

namespace {

// The first TLV type of a stream, 0 for none.
WORD FirstType(const std::vector<BYTE>& tlvs) {
    return tlvs.size() < 2 ? 0 : static_cast<WORD>(tlvs[0] << 8 | tlvs[1]);
}

// The SSID TLV of a credential stream, as text.
std::string SsidOf(const std::vector<BYTE>& tlvs) {
    for (size_t at = 0; at + 4 <= tlvs.size();) {
        const size_t type = tlvs[at] << 8 | tlvs[at + 1], length = tlvs[at + 2] << 8 | tlvs[at + 3];
        if (at + 4 + length > tlvs.size())
            break;
        if (type == 0x1045)
            return std::string(tlvs.begin() + at + 4, tlvs.begin() + at + 4 + length);
        at += 4 + length;
    }
    return {};
}

class KrlRegistrarRunTest : public RegistrarFixture {
protected:
    void SetUp() override {
        CScriptedRegistrarMain::script = &script_;
        Start(VendorAdapterSection(), &CScriptedRegistrarMain::Create);
        ASSERT_EQ(api_->Initialize(), S_OK);
        adapter_ = CreateFirstAdapter();
        ASSERT_TRUE(adapter_);
    }
    void TearDown() override {
        RegistrarFixture::TearDown();
        CScriptedRegistrarMain::script = nullptr;
    }

    // One run of a new registrar of `type`, with `credentials` set before it.
    ComPtr<IKrlSupplicant2> Run(KrlSupplicantType type, IKrlAttrList* credentials = nullptr,
                                const char16_t* pin = u"12345670") {
        ComPtr<IKrlSupplicant2> registrar = CreateRegistrar(type);
        if (!registrar)
            return registrar;
        ComPtr<IKrlAttrList> ap;
        CreateKrlAttrList(ap.Put());
        AddBytesItem(ap.Get(), KrlAttr_MACAddress, kApMac.data(), kApMac.size());
        SetPin(registrar.Get(), pin);
        EXPECT_EQ(registrar->SetAp(ap.Get()), S_OK);
        EXPECT_EQ(registrar->SetCredentials(credentials), S_OK);
        EXPECT_EQ(registrar->StartProtocol(), S_OK);
        return registrar;
    }

    void Script(std::vector<BYTE> m1, std::vector<BYTE> m7_settings) {
        script_.m1 = std::move(m1);
        script_.m7_settings = std::move(m7_settings);
    }

    // What the run wrote for M8 last (the start hands over the client's list first).
    const std::vector<BYTE>& M8Settings() const { return script_.credentials.back(); }

    RegistrarScript script_;
};

TEST_F(KrlRegistrarRunTest, ReadingAConfiguredAccessPointReportsItsSettings) {
    Script(M1(2), ApSettings());
    ComPtr<IKrlSupplicant2> registrar = Run(KrlSuppType_Registrar_GetApCredentials);
    EXPECT_EQ(supplicant_events_->Outcome(),
              (std::vector<int>{KrlSuppEvt_ReceivedCredentials, KrlSuppEvt_ProtocolSuccess}));
    EXPECT_TRUE(M8Settings().empty());
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(registrar->GetProtocolCredentials(credentials.Put()), S_OK);
    const char16_t* reason = nullptr;
    ComPtr<IKrlAttrList> credential = FirstCredential(credentials.Get(), &reason);
    ASSERT_TRUE(credential);
    KrlAttr first{};
    ComVariant value;
    ASSERT_EQ(credential->GetIndex(0, &first, value.Ptr()), S_OK);
    EXPECT_EQ(first, KrlAttr_NetworkIndex);  // added: M7 had none
    EXPECT_EQ(NumberItem(credential.Get(), KrlAttr_NetworkIndex), 1u);
    EXPECT_EQ(TextItem(credential.Get(), KrlAttr_SSID), u"ApNet");
    EXPECT_TRUE(script_.configure_ap);
}

// Nothing came from an unconfigured access point: nothing is reported, nothing written.
TEST_F(KrlRegistrarRunTest, ReadingAnUnconfiguredAccessPointReceivesNothing) {
    Script(M1(1), {});
    ComPtr<IKrlSupplicant2> registrar = Run(KrlSuppType_Registrar_GetApCredentials);
    EXPECT_EQ(supplicant_events_->Outcome(), std::vector<int>{KrlSuppEvt_ProtocolSuccess});
    EXPECT_TRUE(M8Settings().empty());
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(registrar->GetProtocolCredentials(credentials.Put()), S_OK);
    EXPECT_FALSE(credentials);
}

TEST_F(KrlRegistrarRunTest, AnUnconfiguredAccessPointGetsAGeneratedNetwork) {
    Script(M1(1, KrlAuthType_WPAPSK, KrlEncryptType_AES), {});
    ComPtr<IKrlSupplicant2> registrar = Run(KrlSuppType_Registrar_GetApCredentialsAutoConfigure);
    EXPECT_EQ(supplicant_events_->Outcome(), std::vector<int>{KrlSuppEvt_ProtocolSuccess});
    // M8 carries the credential's own items, without the credential wrapper.
    EXPECT_EQ(FirstType(M8Settings()), 0x1026);
    const std::string ssid = SsidOf(M8Settings());
    EXPECT_TRUE(ssid.starts_with("Network-") && ssid.ends_with("12EF")) << ssid;
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(registrar->GetProtocolCredentials(credentials.Put()), S_OK);
    EXPECT_EQ(Narrow(CredentialText(credentials.Get()).first), ssid);
}

// An access point announcing no security a credential can use gets no settings, and the run,
// which the library ends as a success after its WSC_NACK, is reported as a failure.
TEST_F(KrlRegistrarRunTest, AnAccessPointWithoutAUsableSecurityIsNotConfigured) {
    Script(M1(1, KrlAuthType_Open, KrlEncryptType_WEP), {});
    ComPtr<IKrlSupplicant2> registrar = Run(KrlSuppType_Registrar_GetApCredentialsAutoConfigure);
    EXPECT_EQ(supplicant_events_->Outcome(), std::vector<int>{KrlSuppEvt_ProtocolFailure});
    EXPECT_TRUE(M8Settings().empty());
}

TEST_F(KrlRegistrarRunTest, SettingWritesTheClientsCredential) {
    Script(M1(2), ApSettings());
    ComPtr<IKrlAttrList> mine =
        CredentialListFor(u"Mine", u"my-key-123", KrlBytes(kApMac.begin(), kApMac.end()));
    ComPtr<IKrlSupplicant2> registrar = Run(KrlSuppType_Registrar_SetApCredentials, mine.Get());
    EXPECT_EQ(supplicant_events_->Outcome(), std::vector<int>{KrlSuppEvt_ProtocolSuccess});
    ASSERT_EQ(script_.credentials.size(), 2u);
    EXPECT_EQ(FirstType(script_.credentials[0]), 0x100E);  // the whole list at the start
    EXPECT_EQ(FirstType(M8Settings()), 0x1026);
    EXPECT_EQ(SsidOf(M8Settings()), "Mine");
    ComPtr<IKrlAttrList> credentials;
    ASSERT_EQ(registrar->GetProtocolCredentials(credentials.Put()), S_OK);
    EXPECT_EQ(credentials.Get(), mine.Get());  // the access point's own settings were not taken
}

TEST_F(KrlRegistrarRunTest, AnUnknownTypeChangesNothing) {
    Script(M1(2), ApSettings());
    ComPtr<IKrlSupplicant2> registrar = Run(KrlSuppType_None);
    EXPECT_EQ(supplicant_events_->Outcome(), std::vector<int>{KrlSuppEvt_ProtocolSuccess});
    EXPECT_TRUE(M8Settings().empty());
    EXPECT_TRUE(recorder_->HasTraceStartingWith(
        u"KRLAPI: ERROR: KrlRegistrar, Invalid M7 Update with Supp Type: 0"));
}

TEST_F(KrlRegistrarRunTest, PushButtonAndPinPasswordsAreAnnounced) {
    Script(M1(2), ApSettings());
    Run(KrlSuppType_Registrar_GetApCredentials, nullptr, u"00000000");
    EXPECT_EQ(script_.password_id, static_cast<DWORD>(KrlDevicePasswordID_PushButton));
    EXPECT_EQ(script_.selected_registrar_methods, 0x80u);
    Run(KrlSuppType_Registrar_GetApCredentials, nullptr, u"12345670");
    EXPECT_EQ(script_.password_id, static_cast<DWORD>(KrlDevicePasswordID_Default));
    EXPECT_EQ(script_.selected_registrar_methods, 0x0Cu);
}

TEST_F(KrlRegistrarRunTest, AForgottenPinIsNotHandedToTheNextRun) {
    Script(M1(2), ApSettings());
    ComPtr<IKrlSupplicant2> registrar = Run(KrlSuppType_Registrar_GetApCredentials);
    ASSERT_TRUE(registrar);
    EXPECT_EQ(script_.password, "12345670");
    // What the engine does when a run has ended: a client's empty PIN is refused, this is not.
    auto* own = dynamic_cast<CKrlSupplicant*>(registrar.Get());
    ASSERT_NE(own, nullptr);
    own->ForgetPin();
    EXPECT_EQ(registrar->StartProtocol(), S_OK);
    EXPECT_EQ(script_.password, "");
}

// Over UPnP there is no adapter: the run gets the access point's device, its own and the peer's
// addresses stay zero and no scan entry is needed; the device is first searched when the
// registrar is made, and one that cannot be found fails the registrar.
class KrlRegistrarUpnpTest : public KrlRegistrarRunTest {
protected:
    FakeUpnpAccessPoint access_point_;
};

TEST_F(KrlRegistrarUpnpTest, ARunThroughTheDeviceHasNoAdapterAndNoPeerAddress) {
    ComPtr<IKrlUpnpDevice> upnp;
    ASSERT_EQ(
        api_->CreateUpnpDevice(ComBstr(FakeUpnpAccessPoint::kUdn).Get(), VARIANT_FALSE, upnp.Put()),
        S_OK);
    const int searches = upnptest::FakeNetwork::Instance().Searches();
    ComPtr<IKrlSupplicant> registrar;
    ASSERT_EQ(api_->CreateSupplicant(nullptr, upnp.Get(), KrlSuppType_Registrar_GetApCredentials,
                                     registrar.Put()),
              S_OK);
    EXPECT_EQ(upnptest::FakeNetwork::Instance().Searches(), searches + 1);
    ASSERT_EQ(registrar->SetListener(supplicant_events_.Get()), S_OK);
    Script(M1(2), ApSettings());
    SetPin(registrar.Get(), u"12345670");
    ASSERT_EQ(registrar->StartProtocol(), S_OK);
    EXPECT_TRUE(script_.use_upnp);
    EXPECT_EQ(script_.upnp_device, access_point_.Device());
    EXPECT_EQ(script_.own_mac, std::vector<BYTE>(6, 0));
    EXPECT_EQ(script_.peer_mac, std::vector<BYTE>(6, 0));
    EXPECT_EQ(supplicant_events_->Outcome(),
              (std::vector<int>{KrlSuppEvt_ReceivedCredentials, KrlSuppEvt_ProtocolSuccess}));
}

TEST_F(KrlRegistrarUpnpTest, ADeviceThatCannotBeFoundFailsTheRegistrar) {
    ComPtr<IKrlUpnpDevice> upnp;
    ASSERT_EQ(api_->CreateUpnpDevice(ComBstr(u"uuid:none").Get(), VARIANT_FALSE, upnp.Put()), S_OK);
    ComPtr<IKrlSupplicant> registrar;
    EXPECT_EQ(api_->CreateSupplicant(nullptr, upnp.Get(), KrlSuppType_Registrar_GetApCredentials,
                                     registrar.Put()),
              KrlError_DeviceInitialize);
    EXPECT_FALSE(registrar);
}

TEST_F(KrlRegistrarRunTest, OverTheAirTheRunGetsTheAdaptersAndTheAccessPointsAddresses) {
    Script(M1(2), ApSettings());
    ComPtr<IKrlSupplicant2> registrar = Run(KrlSuppType_Registrar_GetApCredentials);
    EXPECT_FALSE(script_.use_upnp);
    EXPECT_EQ(script_.upnp_device, nullptr);
    EXPECT_EQ(script_.own_mac, (std::vector<BYTE>{0x02, 0x00, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(script_.peer_mac, kApMac);
}

}  // namespace
