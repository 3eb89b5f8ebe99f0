/*
 * Makes eight-digit device PINs from seven random digits and a checksum digit, and hands them out
 * as wiped-after-use text or as a BSTR.
 */
#include "krl_pin.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "krl_engine_factory.h"

DWORD PinChecksum(DWORD pin7) {
    DWORD sum = 0;
    for (DWORD weight = 3; pin7 != 0; weight = 4 - weight) {  // 3 for d7, d5, d3, d1; 1 between
        sum += weight * (pin7 % 10);
        pin7 /= 10;
    }
    // The outer remainder turns 10 into 0: 1234567 gives the sum 60, so its check digit is 0 and
    // the PIN is 12345670.
    return (10 - sum % 10) % 10;
}

namespace {

// A uniform number below `bound`, rejecting the values that would bias the remainder.
bool SecureRandomBelow(uint32_t bound, uint32_t* number) {
    // For a bound of 10000000 the limit is 4290000000, a multiple of the bound, so each remainder
    // is equally likely.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        uint32_t value = 0;
        ssize_t got = getrandom(&value, sizeof value, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != static_cast<ssize_t>(sizeof value))
            return false;
        if (value < limit) {
            *number = value % bound;
            return true;
        }
    }
}

}  // namespace

SecureText GenerateEnrolleePin() {
    uint32_t pin7 = 0;
    if (!SecureRandomBelow(10000000, &pin7))
        return {};
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08u", pin7 * 10 + PinChecksum(pin7));
    SecureText pin(size_t{8});
    std::copy(digits, digits + 8, pin.Data());
    WipeSecret(digits, sizeof digits);
    WipeSecret(&pin7, sizeof pin7);
    return pin;
}

HRESULT GenerateKrlPin(BSTR* pin) {
    const SecureText digits = GenerateEnrolleePin();
    if (digits.Empty())
        return E_FAIL;
    *pin = SysAllocStringLen(digits.CStr(), static_cast<UINT>(digits.Size()));
    return *pin ? S_OK : E_OUTOFMEMORY;
}
