// An enrollee and a registrar with their builders, validators and key states, talking M1 to M8
// in-process.
#pragma once

#include "sc_protocol.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

// Two credentials around a vendor attribute, as a registrar sets them.
extern const char* const kCredentialOne;
extern const char* const kCredentialTwo;
// kCredentialTwo as M8 carries it: with the enrollee's MAC Address, which it lacked.
extern const char* const kCredentialTwoSent;
extern const char* const kVendorAttribute;

struct ScParty {
    explicit ScParty(CRecordingTracer* tracer) { protocol.SetTracer(tracer); }
    CScProtocol protocol;
    ScDeviceInfo device;
    ScKeyState own;
    ScKeyState peer;
};

class ExchangeTest : public ::testing::Test {
protected:
    using Change = std::function<void(ScBytes&)>;

    ExchangeTest() { Restart(); }
    // Both sides as new: device records with PIN 12345670, the registrar's credentials set, a new
    // exchange started on each side.
    void Restart();
    void SetPasswords(const std::string& enrolleePassword, const std::string& registrarPassword);

    // Builds message `type` on its sender's side; asserts success.
    CScMessagePtr Build(DWORD type);
    // Validates message `type` on its receiver's side.
    HRESULT Validate(DWORD type, CScMessage& message);
    // Builds and validates M1 up to `last`; the first failing validation's result, or S_OK.
    HRESULT RunUntil(DWORD last);
    // The message as its sender would have built it after the changes: the plaintext settings
    // (Key Wrap Authenticator included) and the body without its Authenticator, which is then
    // computed afresh.
    CScMessagePtr Reseal(const CScMessage& message, const Change& changePlain,
                         const Change& changeBody = nullptr);
    // Recomputes the Key Wrap Authenticator (the last attribute) of a sender's plaintext.
    void ResignSettings(ScBytes& plain, DWORD type);
    ScParty& Sender(DWORD type);
    ScParty& Receiver(DWORD type);

    CRecordingTracer tracer;
    ScParty enrollee{&tracer};
    ScParty registrar{&tracer};
};

// Replaces the value of the first TLV of the type (the TLV is dropped when `value` is null).
void ReplaceTlv(ScBytes& run, WORD type, const ScBytes* value);
