// The access point's registrar for an enrollee run, answering as its script says.
#pragma once

#include "scripted_authenticator.h"

#include <string>

namespace wsctest {

enum class Script {
    MainPath,
    RepeatedM2,           // M2 is sent again after the first M3; the M3 repeat is a duplicate
    NoPin,                // the registrar answers M1 with M2D, the enrollee's ACK with EAP failure
    NackInsteadOfM4,      // the registrar refuses M3
    PublicKeyOutOfGroup,  // M2 carries the public value 1, from which no keys can come
    BadM2ThenGood,        // an M2 with a wrong Authenticator; the enrollee's ACK gets the good one
    M2DThenM2,            // M1 is answered with M2D, the enrollee's ACK with M2
    ForeignNonceM4First,  // an M4 of another conversation (another Enrollee Nonce) precedes M4
    RepeatedM8AfterDone,  // M8 is sent again after the enrollee's WSC_DONE
    Silent,               // EAPOL-Start is never answered
    LinkDownBeforeIdentity,  // the first EAPOL-Start is answered by link down and up
    LinkDownAfterIdentity,   // M1 is answered by link down
};

class ScriptedRegistrar : public ScriptedAuthenticator {
public:
    ScriptedRegistrar(Script script, const std::string& registrarPin, RunRecorder& recorder);
    ~ScriptedRegistrar() { Detach(); }

    // The Credential attribute that M8 carries.
    static std::vector<BYTE> Credential();

private:
    void Respond(CScMessage& message) override;

    void OnM1(CScMessage& message);
    void OnAck();
    void OnDone();

    Script script_;
    int eapol_starts_ = 0;
    int m3s_ = 0;
    int dones_ = 0;
    CScMessagePtr held_m2_;  // the M2 that follows the enrollee's ACK
};

}  // namespace wsctest
