/*
 * Applies a parsed registration script to the registry, either to add its keys or to take them
 * away. Both directions meet in ApplyScript, which parses the whole text and then hands each
 * top-level key to RegisterKey or UnregisterKey; these recurse into subkeys with the open parent
 * handle. HoldsExactly lets registration leave a ForceRemove key in place when it already matches.
 * The first registry failure they report ends the run, and changes made before it stay.
 */
#include "com/registrar.h"

#include <optional>
#include <vector>

#include "com/hresult.h"
#include "registration_script.h"
#include "registry_key.h"
#include "win32/module.h"

namespace {

// A missing key is not a failure when deleting.
LSTATUS DeleteTreeIfPresent(HKEY parent, const std::u16string& name) {
    const LSTATUS status = RegDeleteTreeW(parent, name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// The number of values (or, with `subkeys`, of subkeys) of an open key.
DWORD CountEntries(HKEY key, bool subkeys) {
    DWORD count = 0;
    for (;; ++count) {
        WCHAR name[256];
        DWORD units = 256;
        const LSTATUS status =
            subkeys ? RegEnumKeyExW(key, count, name, &units, nullptr, nullptr, nullptr, nullptr)
                    : RegEnumValueW(key, count, name, &units, nullptr, nullptr, nullptr, nullptr);
        // ERROR_MORE_DATA means that an entry exists whose name is longer than the buffer, so it
        // still counts; another status ends the loop.
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
            return count;
    }
}

bool HoldsValue(HKEY key, const ScriptValue& value) {
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query fetches only type and size, so the data is read just when both match.
    if (RegQueryValueExW(key, value.name.c_str(), nullptr, &type, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        type != value.type || bytes != value.data.size()) {
        return false;
    }
    std::vector<BYTE> data(bytes);
    return RegQueryValueExW(key, value.name.c_str(), nullptr, &type, data.data(), &bytes) ==
               ERROR_SUCCESS &&
           data == value.data;
}

// Whether `parent`\`key` holds exactly what registering the key writes, and nothing else: then
// ForceRemove has nothing to clear.
bool HoldsExactly(HKEY parent, const ScriptKey& key) {
    OpenKey opened;
    if (RegOpenKeyExW(parent, key.name.c_str(), 0, KEY_READ, opened.Put()) != ERROR_SUCCESS)
        return false;
    // The count catches values the script does not list. A key with a default value and one `val`
    // line must hold 2 values.
    if (CountEntries(opened.Get(), false) != key.values.size())
        return false;
    for (const ScriptValue& value : key.values) {
        if (!HoldsValue(opened.Get(), value))
            return false;
    }
    size_t written = 0;
    for (const ScriptKey& subkey : key.subkeys) {
        // A Delete subkey has to be absent. It is not counted in `written`, so if it exists the
        // final comparison fails and the tree is cleared.
        if (subkey.flag == ScriptKey::Flag::Delete)
            continue;
        if (!HoldsExactly(opened.Get(), subkey))
            return false;
        ++written;
    }
    return CountEntries(opened.Get(), true) == written;
}

LSTATUS RegisterKey(HKEY parent, const ScriptKey& key) {
    using Flag = ScriptKey::Flag;
    if (key.flag == Flag::Delete)
        return DeleteTreeIfPresent(parent, key.name);
    // A missing key also fails HoldsExactly; the delete then finds nothing and succeeds. A
    // matching key is not deleted, though its values are set again below.
    if (key.flag == Flag::ForceRemove && !HoldsExactly(parent, key)) {
        if (LSTATUS status = DeleteTreeIfPresent(parent, key.name))
            return status;
    }
    OpenKey opened;
    // RegCreateKeyExW opens the key when it already exists, so registering twice works.
    if (LSTATUS status = RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                         nullptr, opened.Put(), nullptr)) {
        return status;
    }
    for (const ScriptValue& value : key.values) {
        if (LSTATUS status =
                RegSetValueExW(opened.Get(), value.name.c_str(), 0, value.type, value.data.data(),
                               static_cast<DWORD>(value.data.size()))) {
            return status;
        }
    }
    for (const ScriptKey& subkey : key.subkeys) {
        if (LSTATUS status = RegisterKey(opened.Get(), subkey))
            return status;
    }
    return ERROR_SUCCESS;
}

LSTATUS UnregisterKey(HKEY parent, const ScriptKey& key) {
    using Flag = ScriptKey::Flag;
    // Registering only removed this key, so there is nothing to undo.
    if (key.flag == Flag::Delete)
        return ERROR_SUCCESS;
    if (key.flag == Flag::ForceRemove)
        return DeleteTreeIfPresent(parent, key.name);
    {
        // The inner block ends the life of `opened` before the key itself is deleted below.
        OpenKey opened;
        const LSTATUS status =
            RegOpenKeyExW(parent, key.name.c_str(), 0, KEY_ALL_ACCESS, opened.Put());
        // Already gone counts as done, so unregistering can be repeated.
        if (status == ERROR_FILE_NOT_FOUND)
            return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS)
            return status;
        for (const ScriptValue& value : key.values) {
            // The default value is left alone; it goes with its key, or stays under NoRemove. The
            // result is ignored, so a missing value does not stop the walk.
            if (!value.name.empty())
                RegDeleteValueW(opened.Get(), value.name.c_str());
        }
        for (const ScriptKey& subkey : key.subkeys) {
            if (LSTATUS failed = UnregisterKey(opened.Get(), subkey))
                return failed;
        }
    }
    if (key.flag == Flag::NoRemove)
        return ERROR_SUCCESS;
    // A key that still has subkeys written by others stays (the registry refuses the delete).
    const LSTATUS status = RegDeleteKeyW(parent, key.name.c_str());
    return status == ERROR_ACCESS_DENIED ? ERROR_SUCCESS : status;
}

template <class Apply>
HRESULT ApplyScript(std::u16string_view script, const RegistrarReplacements& replacements,
                    Apply&& apply) {
    const auto roots = ParseRegistrationScript(script, replacements);
    if (!roots)
        return DISP_E_EXCEPTION;
    for (const ScriptRoot& root : *roots) {
        for (const ScriptKey& key : root.keys) {
            if (LSTATUS status = apply(root.root, key))
                return HRESULT_FROM_WIN32(status);
        }
    }
    return S_OK;
}

// %MODULE%: the path of the library the registrar is linked into (com is linked into each server).
std::optional<RegistrarReplacements> ThisModuleReplacements() {
    std::u16string path(4096, u'\0');
    const DWORD length =
        GetModuleFileNameW(KrlThisModule(), path.data(), static_cast<DWORD>(path.size()));
    // GetModuleFileNameW returns the buffer size when the path was cut off, so a length of 4096 is
    // refused as well as 0.
    if (length == 0 || length >= path.size()) {
        return std::nullopt;
    }
    // Drops the unused zero units, which would otherwise end up in the replaced text.
    path.resize(length);
    return RegistrarReplacements{{u"MODULE", path}};
}

}  // namespace

HRESULT RegistrarRegisterThisModule(std::u16string_view script) {
    const std::optional<RegistrarReplacements> replacements = ThisModuleReplacements();
    return replacements ? RegistrarRegister(script, *replacements) : E_FAIL;
}

HRESULT RegistrarUnregisterThisModule(std::u16string_view script) {
    const std::optional<RegistrarReplacements> replacements = ThisModuleReplacements();
    return replacements ? RegistrarUnregister(script, *replacements) : E_FAIL;
}

HRESULT RegistrarRegister(std::u16string_view script, const RegistrarReplacements& replacements) {
    return ApplyScript(script, replacements, RegisterKey);
}

HRESULT RegistrarUnregister(std::u16string_view script, const RegistrarReplacements& replacements) {
    return ApplyScript(script, replacements, UnregisterKey);
}
