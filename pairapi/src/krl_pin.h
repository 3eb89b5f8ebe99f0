// Device PINs: the push-button password, the checksum digit of an eight-digit PIN and the
// generator behind IKrlApi::GeneratePin.
#pragma once

#include "secure_text.h"
#include "win32/types.h"

// The device password of a push-button run, in place of a PIN.
inline constexpr char16_t kPushButtonPin[] = u"00000000";

// The checksum digit of the seven-digit number `pin7` (0 to 9999999).
DWORD PinChecksum(DWORD pin7);

// Seven random digits from the system's secure random source and their checksum digit, as eight
// digits; an empty text when the random source fails. Never traced.
SecureText GenerateEnrolleePin();
