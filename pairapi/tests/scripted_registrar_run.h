// A registration-protocol library that plays one registrar run without a peer: StartProtocol
// reports the access point's M1, then its M7 settings (SuppEvent_UpdateCredentials) and then the
// script's result, all on the caller's thread, and records what the setup API handed to the run.
// Once the script's plays are used up a start plays nothing: the run stalls until stopped.
#pragma once

#include <atomic>
#include <cstring>
#include <vector>

#include <string>
#include "pairapi_testing/api_test_support.h"
#include "wscproto/ISupplicant.h"

#include "wscproto/ISupplicantMain.h"
#include "wscproto/enrollee_info.h"

// What one run plays and what it saw.
struct RegistrarScript {
    std::vector<BYTE> m1;           // the access point's M1 attributes
    std::vector<BYTE> m7_settings;  // the settings of its M7 (none: unconfigured)
    std::atomic<SuppResult> result{SuppResult_Success};
    std::atomic<int> plays_left{-1};  // starts that play the run; negative: every start
    // Seen:
    std::vector<std::vector<BYTE>> credentials;  // every SetCredentials, in order
    DWORD password_id = 0xFFFF;
    std::string password;
    Recorded<std::string> passwords;  // of every start, once it decided whether to play
    std::atomic<int> stops{0};
    DWORD selected_registrar_methods = 0xFFFF;
    bool configure_ap = false;
    bool use_upnp = false;
    IUPnPDevice* upnp_device = nullptr;
    std::vector<BYTE> own_mac, peer_mac;
};

inline void PutTlv(std::vector<BYTE>& out, WORD type, std::vector<BYTE> value) {
    out.insert(out.end(), {static_cast<BYTE>(type >> 8), static_cast<BYTE>(type),
                           static_cast<BYTE>(value.size() >> 8), static_cast<BYTE>(value.size())});
    out.insert(out.end(), value.begin(), value.end());
}

// An access point's M1 and M7 settings for scripts.
inline constexpr WORD kMac = 0x1020, kAuthFlags = 0x1004, kEncFlags = 0x1010, kConfigState = 0x1044;
inline const std::vector<BYTE> kApMac = {0x02, 0x00, 0x00, 0x00, 0x12, 0xEF};

inline std::vector<BYTE> M1(BYTE config_state, WORD auth_flags = 0x0023, WORD enc_flags = 0x000F) {
    std::vector<BYTE> m1;
    PutTlv(m1, kMac, kApMac);
    PutTlv(m1, kAuthFlags, {static_cast<BYTE>(auth_flags >> 8), static_cast<BYTE>(auth_flags)});
    PutTlv(m1, kEncFlags, {static_cast<BYTE>(enc_flags >> 8), static_cast<BYTE>(enc_flags)});
    PutTlv(m1, kConfigState, {config_state});
    return m1;
}

inline std::vector<BYTE> ApSettings() {
    std::vector<BYTE> settings;
    PutTlv(settings, 0x1045, {'A', 'p', 'N', 'e', 't'});
    PutTlv(settings, 0x1003, {0x00, 0x20});
    PutTlv(settings, 0x100F, {0x00, 0x08});
    PutTlv(settings, 0x1027, {'a', 'p', '-', 'k', 'e', 'y', '-', '1'});
    PutTlv(settings, 0x1020, kApMac);
    return settings;
}

class CScriptedRegistrarRun final : public ISupplicant {
public:
    explicit CScriptedRegistrarRun(RegistrarScript* script) : script_(script) {}

    HRESULT QueryInterface(const GUID&, void**) override { return E_NOTIMPL; }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    INT SetListener(ISupplicantListener* listener) override {
        listener_ = listener;
        return 0;
    }
    INT SetEnrolleeInfo(const EnrolleeInfo* info) override {
        script_->password_id = info->DevicePasswordID;
        script_->password = info->DevicePassword ? info->DevicePassword : "";
        script_->selected_registrar_methods = info->SelectedRegistrarConfigMethods;
        script_->configure_ap = info->ConfigureAp;
        script_->use_upnp = info->UseUpnp;
        script_->upnp_device = info->UpnpDevice;
        script_->own_mac.assign(info->MacAddress, info->MacAddress + 6);
        script_->peer_mac.assign(info->PeerMacAddress, info->PeerMacAddress + 6);
        return 0;
    }
    INT StartProtocol() override {
        if (!listener_)
            return 1;
        const int plays = script_->plays_left;
        if (plays > 0)
            --script_->plays_left;
        script_->passwords.Add(script_->password);
        if (plays == 0)
            return 0;
        listener_->OnEvent(SuppEvent_MessageReceived, 4, script_->m1.data(),
                           static_cast<UINT>(script_->m1.size()));
        const std::vector<BYTE>& m7 = script_->m7_settings;
        listener_->OnEvent(SuppEvent_UpdateCredentials, 0, m7.empty() ? nullptr : m7.data(),
                           static_cast<UINT>(m7.size()));
        listener_->OnEvent(SuppEvent_ProtocolResult, script_->result, nullptr, 0);
        return 0;
    }
    INT StopProtocol() override {
        ++script_->stops;
        return 0;
    }
    INT SetCredentials(const BYTE* data, UINT length) override {
        script_->credentials.emplace_back(data, data + length);
        return 0;
    }
    INT PacketReceived(const BYTE*, UINT) override { return 0; }
    INT LinkEvent(SuppLink, const void*, UINT) override { return 0; }
    INT SetMessageExtension(INT, bool, const BYTE*, UINT) override { return 0; }

private:
    RegistrarScript* script_;
    ISupplicantListener* listener_ = nullptr;
    ULONG references_ = 1;
};

class CScriptedRegistrarMain final : public ISupplicantMain {
public:
    static inline RegistrarScript* script = nullptr;  // set by the test before runs are created

    static ISupplicantMain* Create(DWORD) { return new CScriptedRegistrarMain(); }

    HRESULT QueryInterface(const GUID&, void**) override { return E_NOTIMPL; }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    INT SetListener(ISupplicantMainListener*) override { return 0; }
    INT SetTraceLevel(INT) override { return 0; }
    bool GetBuildVersion(INT* major, INT* minor, INT* build, INT* revision) override {
        *major = 1, *minor = 0, *build = 0, *revision = 0;
        return true;
    }
    INT GetVersion() override { return 0x1001; }
    INT Initialize() override { return 0; }
    INT UnInitialize() override { return 0; }
    INT CreateSupplicant(SuppMode, ISupplicant** supplicant) override {
        *supplicant = new CScriptedRegistrarRun(script);
        return 0;
    }

private:
    ULONG references_ = 1;
};
