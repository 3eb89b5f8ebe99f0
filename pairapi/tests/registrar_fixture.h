// Registrar supplicants against the simulated driver: a client listener that records the
// supplicant events, and the scan entry and credential lists a registrar client hands over.
#pragma once

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "krl_credential_list.h"

// The client's supplicant listener.
class CSupplicantRecorder final : public ComObject<CSupplicantRecorder, IKrlSupplicantListener> {
public:
    HRESULT OnKrlSupplicantEvent(KrlSupplicantEvent event, LONG, BSTR) override {
        events.Add(event);
        return S_OK;
    }

    // The events other than the message events (6, 7).
    std::vector<int> Outcome() const {
        std::vector<int> numbers;
        for (KrlSupplicantEvent event : events.Items()) {
            if (event != KrlSuppEvt_ReceivedMessage && event != KrlSuppEvt_SentMessage)
                numbers.push_back(event);
        }
        return numbers;
    }
    // Waits for one of the results that end a run.
    bool WaitForResult() const {
        return events.WaitForItem([](KrlSupplicantEvent event) {
            return event == KrlSuppEvt_ProtocolSuccess || event == KrlSuppEvt_ProtocolFailure ||
                   event == KrlSuppEvt_ProtocolFailurePIN ||
                   event == KrlSuppEvt_ProtocolFailureTimeout;
        });
    }

    Recorded<KrlSupplicantEvent> events;
};

// A credential list of one credential with `ssid`, WPA2-PSK with AES and `key`.
inline ComPtr<IKrlAttrList> CredentialListFor(const std::u16string& ssid, const std::u16string& key,
                                              const KrlBytes& mac) {
    ComPtr<IKrlAttrList> credential;
    CreateKrlAttrList(credential.Put());
    AddI2Item(credential.Get(), KrlAttr_NetworkIndex, 1);
    AddTextItem(credential.Get(), KrlAttr_SSID, ssid);
    AddI2Item(credential.Get(), KrlAttr_AuthenticationType, KrlAuthType_WPA2PSK);
    AddI2Item(credential.Get(), KrlAttr_EncryptionType, KrlEncryptType_AES);
    AddTextItem(credential.Get(), KrlAttr_NetworkKey, key);
    AddBytesItem(credential.Get(), KrlAttr_MACAddress, mac.data(), mac.size());
    return WrapCredential(credential.Get());
}

inline std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// The first credential's SSID and network key.
inline std::pair<std::u16string, std::u16string> CredentialText(IKrlAttrList* credentials) {
    const char16_t* reason = nullptr;
    ComPtr<IKrlAttrList> credential = FirstCredential(credentials, &reason);
    if (!credential)
        return {};
    return {TextItem(credential.Get(), KrlAttr_SSID),
            TextItem(credential.Get(), KrlAttr_NetworkKey)};
}

class RegistrarFixture : public EngineFixture {
protected:
    ComPtr<IKrlSupplicant2> CreateRegistrar(KrlSupplicantType type) {
        ComPtr<IKrlSupplicant> supplicant;
        EXPECT_EQ(api_->CreateSupplicant(adapter_.Get(), nullptr, type, supplicant.Put()), S_OK);
        ComPtr<IKrlSupplicant2> supplicant2;
        if (supplicant)
            supplicant->QueryInterface(IidOf<IKrlSupplicant2>, supplicant2.PutVoid());
        if (supplicant2) {
            EXPECT_EQ(supplicant2->SetListener(supplicant_events_.Get()), S_OK);
        }
        return supplicant2;
    }

    // The scan list's first entry with Simple Configuration elements.
    ComPtr<IKrlAttrList> FirstScanEntry() {
        EXPECT_EQ(adapter_->RefreshApScanlist(), S_OK);
        ComPtr<IKrlAttrListEnum> scan_list;
        EXPECT_EQ(adapter_->GetApScanlist(VARIANT_TRUE, scan_list.Put()), S_OK);
        ComPtr<IKrlAttrList> entry;
        if (scan_list)
            scan_list->GetNext(entry.Put());
        return entry;
    }

    static void SetPin(IKrlSupplicant* supplicant, const char16_t* pin) {
        ComBstr text(pin);
        ASSERT_EQ(supplicant->SetPin(text.Get()), S_OK);
    }

    ComPtr<CSupplicantRecorder> supplicant_events_ = CSupplicantRecorder::Create();
};
