// The device description the setup API's supplicants (enrollee and registrar) give the
// registration protocol: this computer's name, a random UUID and the fixed defaults.
#pragma once

#include <string>

#include "fill_enrollee_info.h"
#include "pairapi/pairapi.h"
#include "win32/types.h"
#include "wscproto/enrollee_info.h"

inline constexpr DWORD kKrlConfigMethods = 0x8C;

// A random (version 4) UUID; zero when the random source fails.
void NewDeviceUuid(BYTE uuid[16]);
// The host name (first 15 characters) + " - Kestrelio", at most 32 characters, 8-bit text.
std::string LocalDeviceName();
// The fixed device description with `model_name`, the local device name (kept in `texts`) and
// `uuid`; the run's own values are filled in by the caller.
void FillDeviceDefaults(EnrolleeInfo& info, KrlTextHolder& texts, const char* model_name,
                        const BYTE uuid[16]);
