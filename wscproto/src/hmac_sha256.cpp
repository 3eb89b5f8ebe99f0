/*
 * Computes SHA-256 and HMAC-SHA-256 through OpenSSL's EVP digests, over a list of pieces that need
 * not be joined first. Both public functions run one helper that does a whole init, update and
 * final cycle, which lets HMAC reuse a single context for its passes. A failed step wipes the
 * output before false is returned.
 */
#include "hmac_sha256.h"

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr size_t kBlockLen = 64;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

bool Digest(EVP_MD_CTX* ctx, ByteSpan first, Sha256Pieces pieces, std::span<BYTE, 32> out) {
    if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx, first.data(), first.size()) != 1) {
        return false;
    }
    for (ByteSpan piece : pieces) {
        if (!piece.empty() && EVP_DigestUpdate(ctx, piece.data(), piece.size()) != 1) {
            return false;
        }
    }
    return EVP_DigestFinal_ex(ctx, out.data(), nullptr) == 1;
}

bool Fail(std::span<BYTE, 32> out) {
    SecureWipe(out.data(), out.size());
    return false;
}

}  // namespace

bool Sha256(Sha256Pieces pieces, std::span<BYTE, 32> out) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || !Digest(ctx.get(), ByteSpan(), pieces, out)) {
        return Fail(out);
    }
    return true;
}

bool HmacSha256(ByteSpan key, Sha256Pieces pieces, std::span<BYTE, 32> out) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx) {
        return Fail(out);
    }
    ScSecret<kBlockLen> pad;
    // A key over 64 bytes is replaced by its 32-byte digest. The rest of the pad keeps its initial
    // zeros, the padding HMAC requires.
    if (key.size() > kBlockLen) {
        if (!Digest(ctx.get(), key, {}, std::span<BYTE, 32>(pad.bytes, 32))) {
            return Fail(out);
        }
    } else {
        std::copy(key.begin(), key.end(), pad.bytes);
    }
    for (BYTE& b : pad.bytes) {
        b ^= 0x36;
    }
    ScSecret<32> inner;
    if (!Digest(ctx.get(), pad, pieces, std::span<BYTE, 32>(inner.bytes, 32))) {
        return Fail(out);
    }
    // Removes the inner pad and applies the outer one in a single pass: key byte 0x01 stands here
    // as 0x37 and becomes 0x5D, which is 0x01 ^ 0x5C.
    for (BYTE& b : pad.bytes) {
        b ^= 0x36 ^ 0x5C;
    }
    if (!Digest(ctx.get(), pad, {inner}, out)) {
        return Fail(out);
    }
    return true;
}
