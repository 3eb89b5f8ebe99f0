// SHA-256 over pieces and HMAC-SHA-256 (RFC 2104, 64-byte block) built on it.
#pragma once

#include "sc_bytes.h"

#include <initializer_list>

using Sha256Pieces = std::initializer_list<ByteSpan>;

// Each writes 32 bytes; false (and the output wiped) when the digest could not be computed.
[[nodiscard]] bool Sha256(Sha256Pieces pieces, std::span<BYTE, 32> out);
[[nodiscard]] bool HmacSha256(ByteSpan key, Sha256Pieces pieces, std::span<BYTE, 32> out);
