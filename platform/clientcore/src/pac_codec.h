// A PAC file, framed as the library's file formats are (magic "WCPACv\r\n"): the authority
// identity (a blob of 1 to 64 bytes), the authority's text, the PAC key (a blob of exactly 32
// bytes) and the PAC's opaque part (a blob of 1 to 2048 bytes). The key is a secret: it is kept
// only in the store and never traced.
#pragma once

#include <optional>
#include <string>

#include "driverif/little_endian.h"
#include "record_format.h"

namespace clientcore {

inline constexpr FileMagic kPacMagic{'W', 'C', 'P', 'A', 'C', 'v', '\r', '\n'};

inline constexpr size_t kMaxPacFile = 8192;

struct PacRecord {
    driver::Bytes authorityId;
    std::u16string authorityText;
    driver::Bytes key;
    driver::Bytes opaque;
    bool operator==(const PacRecord&) const = default;
};

driver::Bytes EncodePac(const PacRecord& pac);
std::optional<PacRecord> DecodePac(driver::ByteView bytes);

}  // namespace clientcore
