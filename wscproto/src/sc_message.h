// One registration-protocol message: its type, its body as a run of Simple Configuration TLVs,
// the EAP identifier and sender MAC it came with, and (M4 to M8) the plaintext of its Encrypted
// Settings. Used by one thread at a time; only the reference count is shared.
#pragma once

#include "ref_ptr.h"
#include "runtime/ref_object.h"
#include "sc_bytes.h"
#include "sc_constants.h"
#include "tlv_reader.h"

class CScMessage;
using CScMessagePtr = CRefPtr<CScMessage>;
class ITracer;
struct ScKeyState;

// Display name of a message code; "Unknown" outside the table.
const WCHAR* ScMessageTypeName(DWORD type);

class CScMessage : public CRefObject {
public:
    // A new message with a copy of the bytes as body. Type 0 takes the type from the body's first
    // Message Type attribute (one byte), or stays 0.
    static CScMessagePtr Create(DWORD type, ByteSpan body = {});

    DWORD Type() const { return type_; }
    const WCHAR* GetTypeName() const { return ScMessageTypeName(type_); }
    DWORD EapIdentifier() const { return eap_identifier_; }
    void SetEapIdentifier(DWORD identifier) { eap_identifier_ = identifier; }
    const BYTE* MacAddress() const { return mac_address_; }
    void SetMacAddress(std::span<const BYTE, SC_MAC_LEN> mac);

    ByteSpan Body() const { return body_; }
    // The TLV of the type at or behind the position (a body offset, 0 to start); the position
    // moves behind it. A length that runs past the body ends the search.
    bool FindTlv(WORD type, size_t& position, TlvView& found) const;
    // Value of the first TLV of the type.
    bool GetTlvValue(WORD type, ScBytes& value) const;
    // False (body unchanged) for a value longer than a TLV can carry.
    [[nodiscard]] bool AppendTlv(WORD type, ByteSpan value);
    void AppendBytes(ByteSpan bytes);

    // Plaintext of the Encrypted Settings (M4 to M8), empty otherwise.
    const ScBytes& PlainSettings() const { return plain_settings_; }
    void SetPlainSettings(ByteSpan plain) { plain_settings_.assign(plain.begin(), plain.end()); }
    // The body as the client's message reports show it: the Encrypted Settings attribute replaced
    // by one that holds the plaintext. The message is not changed.
    void GetBodyWithPlainSettings(ScBytes& out) const;

    // The body (settings TLVs) becomes a new IV followed by its ciphertext under the own record's
    // KeyWrapKey. False, body unchanged, when it cannot be encrypted.
    [[nodiscard]] bool EncryptSettings(ITracer* tracer, ScKeyState& own);
    // The body (IV followed by ciphertext) becomes the plaintext. False when the body is no IV
    // plus whole blocks or the decryption fails; the body then holds what could be decrypted.
    [[nodiscard]] bool DecryptSettings(ITracer* tracer, const ScKeyState& own);

private:
    CScMessage(DWORD type, ByteSpan body);
    ~CScMessage() override = default;

    BYTE mac_address_[SC_MAC_LEN] = {};
    DWORD eap_identifier_ = 0;
    DWORD type_;
    ScBytes body_;
    ScBytes plain_settings_;
};
