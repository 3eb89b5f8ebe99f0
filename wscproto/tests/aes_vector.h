// AES-128-CBC example vector of NIST SP 800-38A (F.2.1 and F.2.2), one row per block.
#pragma once

#include "test_support.h"

// Fields are hex text, 32 digits for each 16-byte key, IV or block.
struct AesCbcVector {
    const char* key;
    const char* iv;
    const char* plain[4];
    const char* cipher[4];
};

// Each block chains only on the one before it, so the first n rows are a valid shorter vector.
inline const AesCbcVector kSp800_38aCbcAes128 = {
    "2B7E151628AED2A6ABF7158809CF4F3C",
    "000102030405060708090A0B0C0D0E0F",
    {"6BC1BEE22E409F96E93D7E117393172A", "AE2D8A571E03AC9C9EB76FAC45AF8E51",
     "30C81C46A35CE411E5FBC1191A0A52EF", "F69F2445DF4F9B17AD2B417BE66C3710"},
    {"7649ABAC8119B246CEE98E9B12E9197D", "5086CB9B507219EE95DB113A917678B2",
     "73BED6B8E3C1743B7116E69E22229516", "3FF1CAA1681FAC09120ECA307586E1A7"},
};

// The count must not exceed 4, as it is not checked; 2 gives 64 digits.
inline std::string Joined(const char* const (&blocks)[4], size_t count = 4) {
    std::string all;
    for (size_t i = 0; i < count; ++i) {
        all += blocks[i];
    }
    return all;
}
