// The library's own profile format, used both for the profile store in the registry and for
// exported ".prf" files: a header (magic "WCPRFv\r\n", u16 format version 1, u32 body length,
// u32 CRC-32 of the body), then the record's fields in a fixed order, little-endian: texts as u16
// unit count and UTF-16 units, numbers as u32, flags as u8. Decoding refuses a foreign magic, an
// unknown version, a length or checksum that does not match, a text over its bound and bytes
// left over, so a damaged or foreign file is never taken in part.
#pragma once

#include <optional>

#include "clientcore/clientcore.h"
#include "driverif/little_endian.h"
#include "record_format.h"

namespace clientcore {

inline constexpr FileMagic kProfileMagic{'W', 'C', 'P', 'R', 'F', 'v', '\r', '\n'};

inline constexpr size_t kMaxProfileText = 256;  // units of every text field
inline constexpr size_t kMaxProfileGroups = 32;
inline constexpr size_t kMaxProfileFile = 64 * 1024;

// Whether every text of the record fits its bound (a record that does not cannot be stored).
bool FitsProfileFormat(const WcProfileData& data);
driver::Bytes EncodeProfile(const WcProfileData& data);
std::optional<WcProfileData> DecodeProfile(driver::ByteView bytes);

}  // namespace clientcore
