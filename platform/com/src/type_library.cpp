/*
 * Records a type library and its interfaces under HKEY_CLASSES_ROOT, and removes them again. Both
 * directions build their key names from the same GUID and version text, so what
 * RegisterTypeLibDescription writes is what UnRegisterTypeLibDescription finds. Each stops at the
 * first registry failure and reports TYPE_E_REGISTRYACCESS, without undoing the steps already
 * done.
 */
#include "com/type_library.h"

#include <string>

#include "registry_key.h"
#include "win32/text.h"

namespace {

// Both parts are decimal and unpadded: major 1, minor 0 gives "1.0".
std::u16string VersionText(const TypeLibDescription& library) {
    return FormatWide(u"%u.%u", static_cast<unsigned>(library.major_version),
                      static_cast<unsigned>(library.minor_version));
}

// Creates `path` under HKEY_CLASSES_ROOT and sets its default value (and one named value when
// `value_name` is given).
bool WriteKey(const std::u16string& path, std::u16string_view text, LPCWSTR value_name = nullptr,
              std::u16string_view value = {}) {
    OpenKey key;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        key.Put(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    if (WriteRegistryText(key.Get(), nullptr, text) != ERROR_SUCCESS)
        return false;
    return !value_name || WriteRegistryText(key.Get(), value_name, value) == ERROR_SUCCESS;
}

// A missing key counts as deleted, so unregistering something absent or partly removed still
// succeeds.
bool DeleteTree(const std::u16string& path) {
    const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool HasSubkeys(const std::u16string& path) {
    OpenKey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
        return false;
    }
    // Registry key names have at most 255 characters, so 256 units hold any name with its
    // terminator.
    WCHAR name[256];
    DWORD units = 256;
    // Only the explicit end of the list means empty. Another enumeration error counts as having
    // subkeys, which keeps the parent key from being deleted.
    return RegEnumKeyExW(key.Get(), 0, name, &units, nullptr, nullptr, nullptr, nullptr) !=
           ERROR_NO_MORE_ITEMS;
}

}  // namespace

HRESULT RegisterTypeLibDescription(const TypeLibDescription& library, LPCWSTR path) {
    if (!path)
        return E_INVALIDARG;
    const std::u16string libid = GuidToString(library.libid);
    const std::u16string version = VersionText(library);
    const std::u16string base = u"TypeLib\\" + libid + u"\\" + version;
    const std::u16string file(path);
    const size_t slash = file.rfind(u'/');
    // "/opt/krl/libtest.so" gives "/opt/krl"; a path without a slash gives an empty HELPDIR.
    const std::u16string folder = slash == std::u16string::npos ? u"" : file.substr(0, slash);
    // The locale key is named in hexadecimal without a prefix: 1033 becomes "409".
    const std::u16string locale = FormatWide(u"%x", static_cast<unsigned>(library.locale));
    // The && chain stops at the first failed write, and the loop below then does not start.
    bool written = WriteKey(base, library.help_string) &&
                   WriteKey(base + u"\\" + locale + u"\\win64", file) &&
                   WriteKey(base + u"\\FLAGS", u"0") && WriteKey(base + u"\\HELPDIR", folder);
    for (size_t i = 0; written && i < library.interface_count; ++i) {
        const TypeLibInterface& entry = library.interfaces[i];
        const std::u16string key = u"Interface\\" + GuidToString(*entry.iid);
        written =
            WriteKey(key, entry.name) && WriteKey(key + u"\\TypeLib", libid, u"Version", version);
    }
    return written ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLibDescription(const TypeLibDescription& library) {
    const std::u16string libid = GuidToString(library.libid);
    bool deleted = DeleteTree(u"TypeLib\\" + libid + u"\\" + VersionText(library));
    // Other versions of the library share the GUID key, so it goes only once the last version
    // below it is gone.
    if (deleted && !HasSubkeys(u"TypeLib\\" + libid))
        deleted = DeleteTree(u"TypeLib\\" + libid);
    for (size_t i = 0; deleted && i < library.interface_count; ++i) {
        deleted = DeleteTree(u"Interface\\" + GuidToString(*library.interfaces[i].iid));
    }
    return deleted ? S_OK : TYPE_E_REGISTRYACCESS;
}
