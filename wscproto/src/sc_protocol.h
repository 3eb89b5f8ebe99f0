// The builders and validators of a registration-protocol run. All run on the run's state-machine
// thread; every piece of state comes in as an argument, except the tracer.
//
// Builders: S_OK with the new message in `out` (one reference of the caller's own); the builders
// of M1 to M7 also put it into the own record's message chain. E_FAIL, `out` empty and a level-1
// trace when a step fails: random bytes not available, a key, the peer's public value or the
// previous message missing, the encryption failed, or no credentials for M8.
//
// Validators: S_OK when the message is valid and its data stored; E_FAIL for a missing or
// malformed attribute or a failed check; SC_E_DEVICE_PASSWORD when a revealed secret nonce does
// not reproduce the hash received earlier; SC_E_PEER_PUBLIC_KEY when the peer's public value in
// M1 or M2 lies outside [2, p-2], which ends the run. Each failure is traced with the validator's name.
#pragma once

#include "sc_device_info.h"
#include "sc_key_state.h"
#include "sc_message.h"
#include "tracer.h"

class CScAttributeWriter;

class CScProtocol {
public:
    CScProtocol() = default;
    CScProtocol(const CScProtocol&) = delete;
    CScProtocol& operator=(const CScProtocol&) = delete;

    // The root's tracer; null leaves the run without trace lines.
    void SetTracer(ITracer* tracer);

    HRESULT CreateMessageM1(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState& peer,
                            CScMessagePtr& out);
    HRESULT CreateMessageM2(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState& peer,
                            CScMessagePtr& out);
    HRESULT CreateMessageM2D(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState& peer,
                             CScMessagePtr& out);
    HRESULT CreateMessageM3(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState& peer,
                            CScMessagePtr& out);
    HRESULT CreateMessageM4(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState& peer,
                            CScMessagePtr& out);
    HRESULT CreateMessageM5(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState& peer,
                            CScMessagePtr& out);
    HRESULT CreateMessageM6(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState& peer,
                            CScMessagePtr& out);
    HRESULT CreateMessageM7(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState& peer,
                            CScMessagePtr& out);
    HRESULT CreateMessageM8(const ScDeviceInfo& device, ScKeyState& own, const ScKeyState& peer,
                            CScMessagePtr& out);
    HRESULT CreateMessageDone(bool ownIsEnrollee, const ScKeyState& own, const ScKeyState& peer,
                              CScMessagePtr& out);
    HRESULT CreateMessageAck(bool ownIsEnrollee, const ScKeyState& own, const ScKeyState& peer,
                             bool answersM2D, CScMessagePtr& out);
    HRESULT CreateMessageNack(WORD configurationError, bool ownIsEnrollee, const ScKeyState& own,
                              const ScKeyState& peer, CScMessagePtr& out);
    HRESULT CreateEapolStart(bool withBody, CScMessagePtr& out);
    HRESULT CreateIdentity(bool ownIsRegistrar, CScMessagePtr& out);
    HRESULT CreateSelectedRegistrar(const ScDeviceInfo& device, CScMessagePtr& out);
    // The device record's extension buffer of (type, placement), appended unchanged.
    void AppendExtensions(DWORD messageType, bool encrypted, CScMessage& message,
                          const ScDeviceInfo& device);

    HRESULT ValidateMessageM1(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                              CScMessage& message);
    HRESULT ValidateMessageM2(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                              CScMessage& message);
    HRESULT ValidateMessageM2D(ScKeyState& own, ScKeyState& peer, CScMessage& message);
    HRESULT ValidateMessageM3(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                              CScMessage& message);
    HRESULT ValidateMessageM4(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                              CScMessage& message);
    HRESULT ValidateMessageM5(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                              CScMessage& message);
    HRESULT ValidateMessageM6(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                              CScMessage& message);
    HRESULT ValidateMessageM7(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                              CScMessage& message);
    HRESULT ValidateMessageM8(ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer,
                              CScMessage& message);
    // For M2 to WSC_DONE (types 5 to 15): S_OK when the attribute of the type is exactly the
    // expected 16-byte nonce, else E_FAIL. Any other type passes. Traces nothing.
    HRESULT CheckNonce(WORD attributeType, const CScMessage& message,
                       std::span<const BYTE, SC_NONCE_LEN> expected) const;

private:
    // Trace texts of one validator of M3 to M8.
    struct ValidatorTexts;

    class CSilentTracer final : public ITracer {
    public:
        int GetLevel() override { return 0; }
        void Trace(int, const WCHAR*, ...) override {}
    };

    HRESULT Finish(const WCHAR* builder, bool built, CScMessagePtr& message, ScKeyState* chainOwner,
                   CScMessagePtr& out);
    void WriteDeviceDescription(CScAttributeWriter& writer, const ScDeviceInfo& device,
                                const ScKeyState& own, const ScKeyState& peer,
                                bool withKeyAndPasswordId);
    bool AppendAuthenticator(CScMessage& message, ScKeyState& own, DWORD previousType);
    bool AppendSettings(CScMessage& message, CScMessage& settings, const ScDeviceInfo& device,
                        ScKeyState& own);
    bool WriteDevicePasswordHashes(const ScDeviceInfo& device, ScKeyState& own,
                                   const ScKeyState& peer, bool ownIsEnrollee);
    HRESULT CreateSecretNonceMessage(const WCHAR* builder, DWORD type, WORD nonceAttribute,
                                     ByteSpan peerNonce, WORD secretAttribute, ByteSpan secretNonce,
                                     DWORD secretFrom, const ScDeviceInfo& device, ScKeyState& own,
                                     CScMessagePtr& out);

    HRESULT Missing(const WCHAR* text);
    HRESULT Mismatch(const WCHAR* text);
    bool TakeFixed(const CScMessage& message, WORD type, std::span<BYTE> field);
    HRESULT CheckAuthenticator(const CScMessage& message, const ScKeyState& own, ScKeyState& peer,
                               DWORD previousType, const ValidatorTexts& texts);
    HRESULT CompareAuthenticator(const CScMessage& message, const ScKeyState& own,
                                 const ScKeyState& peer, DWORD previousType,
                                 const WCHAR* mismatchText);
    HRESULT OpenSettings(CScMessage& message, const ScKeyState& own, const ValidatorTexts& texts,
                         bool dumpPlain);
    HRESULT CheckDevicePasswordHash(int k, const ScKeyState& own, const ScKeyState& peer,
                                    bool ownIsEnrollee, const WCHAR* mismatchText);
    HRESULT ValidateSecretNonceMessage(CScMessage& message, ScKeyState& own, ScKeyState& peer,
                                       int k, bool ownIsEnrollee, const ValidatorTexts& texts);

    CSilentTracer silent_;
    ITracer* tracer_ = &silent_;
};
