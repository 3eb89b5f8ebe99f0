// The administrator configuration file ("VeltrixAdminConfig.dat"), framed as the library's file
// formats are (magic "WCADMv\r\n"): u32 automatic selection, u32 profile count (at most 16), then
// each profile as a blob holding a profile record in the profile format. Decoding refuses the
// whole file at its first fault, a damaged profile record included.
#pragma once

#include <optional>
#include <vector>

#include "clientcore/clientcore.h"
#include "driverif/little_endian.h"
#include "record_format.h"

namespace clientcore {

inline constexpr FileMagic kAdminMagic{'W', 'C', 'A', 'D', 'M', 'v', '\r', '\n'};

inline constexpr size_t kMaxAdminProfiles = 16;
inline constexpr size_t kMaxAdminConfigFile = 1024 * 1024;

struct AdminConfig {
    uint32_t autoSelect = 0;
    std::vector<WcProfileData> profiles;  // in the file's order
    bool operator==(const AdminConfig&) const = default;
};

driver::Bytes EncodeAdminConfig(const AdminConfig& config);
std::optional<AdminConfig> DecodeAdminConfig(driver::ByteView bytes);

}  // namespace clientcore
