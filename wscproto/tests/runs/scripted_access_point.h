// An access point acting as enrollee toward an access-point configuration run: it answers the
// registrar's identity with M1 and exchanges M1 to M8 as its script says, with its own PIN and,
// when configured, its own settings in M7.
#pragma once

#include "scripted_authenticator.h"

#include <string>

namespace wsctest {

enum class ApScript {
    MainPath,
    M1NamesOtherMac,   // the access point's M1 names another of its MAC addresses
    StaleM1AfterM2,    // an M1 of the access point with another nonce follows the registrar's M2
    RepeatedRequests,  // M1, M7 and WSC_DONE are each sent again after their first answer
    NackInsteadOfM3,   // the access point refuses M2 as a locked one does (Configuration Error 15)
    IgnoresPinProof,   // M5 follows an M4 whose PIN proof failed; the registrar's WSC_NACK is
                       // answered by M5 again, then by EAP failure
};

inline constexpr BYTE kOtherApMac[6] = {0x02, 0xF0, 0x77, 0x88, 0x99, 0x03};
inline constexpr WORD kConfigErrorSetupLocked = 15;

class ScriptedAccessPoint : public ScriptedAuthenticator {
public:
    ScriptedAccessPoint(ApScript script, const std::string& apPin, bool configured,
                        RunRecorder& recorder);
    ~ScriptedAccessPoint() { Detach(); }

    // The settings a configured access point sends in M7: SSID, authentication and encryption
    // type, network key and MAC address.
    static std::vector<BYTE> Settings();

    // Read after Detach. The identity the registrar gave; the Configuration Error of each WSC_NACK
    // it sent; the settings of its M8 (the plaintext without its Key Wrap Authenticator), empty
    // when no M8 passed the access point's checks.
    const std::string& Identity() const { return identity_; }
    const std::vector<WORD>& NackErrors() const { return nack_errors_; }
    const std::vector<BYTE>& ReceivedSettings() const { return received_settings_; }

private:
    void Respond(CScMessage& message) override;
    void OnIdentity(CScMessage& message);
    void OnM2(CScMessage& message);
    void OnM4(CScMessage& message);
    void OnM6(CScMessage& message);
    void OnM8(CScMessage& message);
    void OnAck();
    void OnNack(CScMessage& message);
    // An M1 of this access point in another conversation.
    CScMessagePtr OtherM1();
    bool TakeSettings(CScMessage& m8);
    void SendNack(WORD configurationError);
    // With the script `repeating`, the first of the messages counted by `count` gets the last
    // request again instead of its reply; true when that happened.
    bool RepeatFirst(ApScript repeating, int count);

    ApScript script_;
    bool configured_;
    int m2s_ = 0;
    int m8s_ = 0;
    int acks_ = 0;
    int nacks_ = 0;
    std::string identity_;
    std::vector<WORD> nack_errors_;
    std::vector<BYTE> received_settings_;
};

}  // namespace wsctest
