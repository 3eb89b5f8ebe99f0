/*
 * Wipes and compares secret bytes with OpenSSL routines that the compiler cannot optimise away or
 * cut short.
 */
#include "sc_bytes.h"

#include <openssl/crypto.h>

void SecureWipe(void* data, size_t length) {
    if (data != nullptr && length != 0) {
        OPENSSL_cleanse(data, length);
    }
}

bool SecureEqual(ByteSpan a, ByteSpan b) {
    // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both runs.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
