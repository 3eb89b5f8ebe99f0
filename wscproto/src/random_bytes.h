// Random bytes for nonces, secret nonces and IVs, from the operating system's secure source.
#pragma once

#include "sc_bytes.h"

// False when the source could not deliver every byte; the buffer is wiped then.
[[nodiscard]] bool RandomBytes(std::span<BYTE> buffer);
