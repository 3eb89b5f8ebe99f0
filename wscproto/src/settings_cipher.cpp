/*
 * Encrypts and decrypts the body of a settings message in place with AES-128-CBC. Both directions
 * go through one cipher routine that differs only in its direction flag and trace texts. The
 * message methods add the framing: after encryption the body is the IV followed by the ciphertext,
 * and decryption expects that same layout. Both refuse to run until the own record has keys.
 */
#include "settings_cipher.h"

#include "random_bytes.h"
#include "sc_message.h"
#include "tracer.h"

#include <openssl/evp.h>

#include <memory>

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Texts of the three steps of one direction.
struct CipherTexts {
    const WCHAR* init;
    const WCHAR* update;
    const WCHAR* final;
};

constexpr CipherTexts kEncryptTexts = {
    u"EncryptMsg::EVP_EncryptInit() failed\n",
    u"EncryptMsg::EVP_EncryptUpdate() failed\n",
    u"EncryptMsg::EVP_EncryptFinal() failed\n",
};
constexpr CipherTexts kDecryptTexts = {
    u"DecryptMsg::EVP_DecryptInit() failed\n",
    u"DecryptMsg::EVP_DecryptUpdate() failed\n",
    u"DecryptMsg::EVP_DecryptFinal() failed\n",
};

// Returns false in every case, so that a failing step can trace and return in one expression. The
// tracer may be null.
bool Failed(ITracer* tracer, const WCHAR* text) {
    if (tracer) {
        tracer->Trace(SC_TRACE_ERROR, text);
    }
    return false;
}

// One whole pass of the cipher in the given direction (1 encrypt, 0 decrypt).
bool RunCipher(ITracer* tracer, int encrypt, const ScKeyState& own, ByteSpan input, const BYTE* iv,
               ScBytes& out) {
    const CipherTexts& texts = encrypt ? kEncryptTexts : kDecryptTexts;
    out.clear();
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, own.KeyWrapKey.data(), iv,
                                  encrypt) != 1) {
        return Failed(tracer, texts.init);
    }
    // OpenSSL takes and returns lengths as int. The spare block in the limit keeps the padded
    // output within that range too.
    if (input.size() > static_cast<size_t>(INT32_MAX) - SC_AES_BLOCK_LEN) {
        return Failed(tracer, texts.update);
    }
    // PKCS#7 adds between 1 and 16 bytes, so one extra block is enough: 32 bytes of plaintext
    // become exactly 48.
    out.resize(input.size() + SC_AES_BLOCK_LEN);
    int produced = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &produced, input.data(),
                         static_cast<int>(input.size())) != 1) {
        out.clear();
        return Failed(tracer, texts.update);
    }
    int last = 0;
    const bool finished = EVP_CipherFinal_ex(ctx.get(), out.data() + produced, &last) == 1;
    // When the final step fails, only the output of the update step is kept. Decrypting 48 bytes
    // with bad padding leaves 32, since the last block is held back until the final step.
    out.resize(static_cast<size_t>(produced) + (finished ? static_cast<size_t>(last) : 0));
    return finished || Failed(tracer, texts.final);
}

}  // namespace

bool EncryptMsg(ITracer* tracer, ScKeyState& own, ByteSpan plain, ScBytes& out) {
    out.clear();
    return RandomBytes(own.Iv) && RunCipher(tracer, 1, own, plain, own.Iv, out);
}

bool DecryptMsg(ITracer* tracer, const ScKeyState& own, ByteSpan cipher,
                std::span<const BYTE, SC_IV_LEN> iv, ScBytes& out) {
    return RunCipher(tracer, 0, own, cipher, iv.data(), out);
}

bool CScMessage::EncryptSettings(ITracer* tracer, ScKeyState& own) {
    ScBytes cipher;
    // On failure the body still holds the plaintext, so the caller must not send it.
    if (!own.HasKeys || !EncryptMsg(tracer, own, body_, cipher) ||
        SC_IV_LEN + cipher.size() > SC_MAX_TLV_VALUE_LEN) {
        return false;
    }
    body_.assign(own.Iv, own.Iv + SC_IV_LEN);
    body_.insert(body_.end(), cipher.begin(), cipher.end());
    return true;
}

bool CScMessage::DecryptSettings(ITracer* tracer, const ScKeyState& own) {
    // An IV and at least one whole block of ciphertext.
    const size_t cipherLength = body_.size() < SC_IV_LEN ? 0 : body_.size() - SC_IV_LEN;
    if (!own.HasKeys || cipherLength == 0 || cipherLength % SC_AES_BLOCK_LEN != 0) {
        body_.clear();
        return false;
    }
    ScBytes plain;
    const bool decrypted =
        DecryptMsg(tracer, own, ByteSpan(body_).subspan(SC_IV_LEN),
                   std::span<const BYTE, SC_IV_LEN>(body_.data(), SC_IV_LEN), plain);
    // Swapped even when decryption failed, so the body then holds partial plaintext. A body of
    // unusable length is emptied instead.
    body_.swap(plain);
    return decrypted;
}
