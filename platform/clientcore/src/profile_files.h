// Reading and writing ".prf" files. Paths are the Linux paths as UTF-16 text. A written file is
// readable and writable by its owner only, also when it existed before; it is written whole into
// a temporary file beside it and then renamed over the path.
#pragma once

#include <optional>
#include <string>

#include "driverif/little_endian.h"

namespace clientcore {

bool WriteOwnerOnlyFile(const std::u16string& path, const driver::Bytes& bytes);
// None when the file cannot be read or is larger than `limit`.
std::optional<driver::Bytes> ReadSmallFile(const std::u16string& path, size_t limit);

}  // namespace clientcore
