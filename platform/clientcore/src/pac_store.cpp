/*
 * Copies PAC files into machine-wide registry values and counts the stored ones. An import decodes
 * the file only to check it and to learn the authority's identity and text; the bytes it stores
 * are the file's own, unchanged, so a stored value can be decoded like a file.
 */
#include "pac_store.h"

#include <algorithm>

#include "pac_codec.h"
#include "profile_files.h"
#include "registry_key.h"
#include "win32/text.h"

namespace clientcore {
namespace {

constexpr char16_t kPacStorePath[] = u"SOFTWARE\\Veltrix\\Clientcore\\Pacs";

}  // namespace

WcStatus PacStore::ImportPacFile(const std::u16string& path, std::u16string* authority,
                                 int /*reserved*/, int overwrite) {
    std::optional<driver::Bytes> bytes = ReadSmallFile(path, kMaxPacFile);
    if (!bytes) {
        return STORAGE_ERROR_READ;
    }
    std::optional<PacRecord> pac = DecodePac(*bytes);
    if (!pac) {
        std::fill(bytes->begin(), bytes->end(), 0);
        return WC_STATUS_BAD_FILE;
    }
    std::u16string id;
    for (const uint8_t byte : pac->authorityId) {
        // Two digits per byte keep the name unambiguous: the bytes 0x0A 0xF0 give "0AF0".
        id += FormatWide(u"%02X", byte);
    }
    const RegistryKey store(HKEY_LOCAL_MACHINE, kPacStorePath, true);
    WcStatus status = WC_STATUS_PAC_IMPORTED;
    // Without overwrite an existing value wins. The authority text is handed back only after a
    // successful write.
    if (!overwrite && store.Binary(id)) {
        status = WC_STATUS_PROFILE_EXISTS;
    } else if (!store.SetBinary(id, *bytes)) {
        status = STORAGE_ERROR_WRITE;
    } else if (authority != nullptr) {
        *authority = pac->authorityText;
    }
    // The key leaves no copy in freed memory.
    std::fill(pac->key.begin(), pac->key.end(), 0);
    std::fill(bytes->begin(), bytes->end(), 0);
    return status;
}

WcStatus PacStore::GetPacCount(int* count) {
    if (count == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    // A missing key is not created here; it yields no names, so the count is 0.
    const RegistryKey store(HKEY_LOCAL_MACHINE, kPacStorePath, false);
    *count = static_cast<int>(store.ValueNames().size());
    return WC_STATUS_SUCCESS;
}

}  // namespace clientcore
