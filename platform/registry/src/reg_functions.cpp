// The Reg*W functions: each runs as one transaction on the process's registry database.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "key_handles.h"
#include "registry/registry.h"
#include "registry_database.h"
#include "win32/text.h"

namespace {

// Runs `work(database)` as one transaction; a database that cannot be opened answers its error.
template <class Work>
LONG WithDatabase(bool write, Work&& work) {
    // Opening the database is inside the try as well, so a RegistryError from there, from the
    // transaction or from work becomes an ordinary error code instead of leaving the Reg functions
    // as an exception.
    try {
        RegistryDatabase& database = RegistryDatabase::Instance();
        return database.Transaction(write, [&] { return work(database); });
    } catch (const RegistryError& error) {
        return error.code;
    }
}

std::u16string_view NameOrDefault(LPCWSTR name) {
    return name ? std::u16string_view(name) : std::u16string_view();
}

// The key a handle names, which must still exist.
LONG ResolveHandle(RegistryDatabase& database, HKEY handle, RegistryKeyId* key) {
    const auto found = KeyOfHandle(handle);
    if (!found)
        return ERROR_INVALID_HANDLE;
    // The handle table does not learn of deletions, so a handle can outlive its key; the database
    // is asked each time.
    if (!database.KeyExists(*found))
        return ERROR_KEY_DELETED;
    *key = *found;
    return ERROR_SUCCESS;
}

// Follows the '\'-separated `path` from the key of `handle`, creating missing keys when
// `create` is set. Empty segments (a trailing '\') are skipped.
LONG WalkPath(RegistryDatabase& database, HKEY handle, LPCWSTR path, bool create,
              RegistryKeyId* key, bool* created) {
    if (created)
        *created = false;
    // The handle is checked before the path, so a closed handle answers ERROR_INVALID_HANDLE even
    // when the path begins with '\'. With a null or empty path the loop does not run and *key
    // stays the handle's own.
    if (LONG status = ResolveHandle(database, handle, key); status != ERROR_SUCCESS)
        return status;
    const std::u16string_view rest = NameOrDefault(path);
    if (!rest.empty() && rest.front() == u'\\')
        return ERROR_BAD_PATHNAME;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = rest.size();
        const std::u16string_view segment = rest.substr(start, end - start);
        start = end + 1;
        if (segment.empty())
            continue;
        if (const auto child = database.FindChild(*key, segment)) {
            *key = *child;
        } else if (create) {
            *key = database.CreateChild(*key, segment);
            // Below a new key every further segment is new too, so this tells whether the last key
            // of the path is new.
            if (created)
                *created = true;
        } else {
            return ERROR_FILE_NOT_FOUND;
        }
    }
    return ERROR_SUCCESS;
}

bool IsRoot(RegistryKeyId key) {
    return key == RegistryDatabase::kClassesRoot || key == RegistryDatabase::kCurrentUser ||
           key == RegistryDatabase::kLocalMachine;
}

// Copies a name into a caller's buffer of *units characters (terminator included); on return
// *units is the length without terminator.
LONG CopyName(const std::string& utf8, LPWSTR buffer, LPDWORD units) {
    const std::u16string name = Utf8ToUtf16(utf8);
    // A name of 4 characters needs *units to be at least 5. When it is less, neither buffer nor
    // *units is changed.
    if (name.size() + 1 > *units)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *units = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Hands a value's type and data to the caller's optional out-parameters.
LONG CopyValue(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD data_bytes) {
    if (type)
        *type = value.type;
    // Without data_bytes the caller wants the type alone, or only to know that the value exists.
    if (!data_bytes)
        return ERROR_SUCCESS;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (data) {
        // For a value of 10 bytes and a buffer of 4, nothing is copied, *data_bytes becomes 10 and
        // the caller can try again with that size.
        if (*data_bytes < size) {
            *data_bytes = size;
            return ERROR_MORE_DATA;
        }
        if (size > 0)
            std::memcpy(data, value.data.data(), size);
    }
    *data_bytes = size;
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM,
                        LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // One write transaction covers the whole walk, so a path with several missing keys is created
    // completely or not at all.
    return WithDatabase(true, [&](RegistryDatabase& database) {
        RegistryKeyId target = 0;
        bool created = false;
        if (LONG status = WalkPath(database, key, sub_key, true, &target, &created))
            return status;
        *result = OpenKeyHandle(target);
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        // Deduction wants one type from every return of the lambda; status is a LONG, so the
        // constants are cast to it.
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return WithDatabase(false, [&](RegistryDatabase& database) {
        RegistryKeyId target = 0;
        if (LONG status = WalkPath(database, key, sub_key, false, &target, nullptr))
            return status;
        *result = OpenKeyHandle(target);
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LSTATUS RegCloseKey(HKEY key) {
    // Closing needs no database. The roots are not in the handle table, so they are accepted first
    // and stay usable afterwards.
    if (IsPredefinedKey(key) || CloseKeyHandle(key))
        return ERROR_SUCCESS;
    return ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD data_bytes) {
    // Data without its size is refused because the copy could not be bounded; without data, type
    // and data_bytes may each be null.
    if (reserved || (data && !data_bytes))
        return ERROR_INVALID_PARAMETER;
    return WithDatabase(false, [&](RegistryDatabase& database) {
        RegistryKeyId target = 0;
        if (LONG status = ResolveHandle(database, key, &target))
            return status;
        const auto value = database.FindValue(target, NameOrDefault(value_name));
        if (!value)
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        return CopyValue(*value, type, data, data_bytes);
    });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data,
                       DWORD data_bytes) {
    if (!data && data_bytes > 0)
        return ERROR_INVALID_PARAMETER;
    return WithDatabase(true, [&](RegistryDatabase& database) {
        RegistryKeyId target = 0;
        if (LONG status = ResolveHandle(database, key, &target))
            return status;
        // A value that already holds these data is left alone: nothing is written.
        const auto present = database.FindValue(target, NameOrDefault(value_name));
        // The type counts as well: the same bytes under another type are written. The
        // four-iterator form of equal also compares the lengths, so a value that is a prefix of
        // the new data is not taken for the same.
        if (!present || present->type != type ||
            !std::equal(present->data.begin(), present->data.end(), data, data + data_bytes)) {
            database.SetValue(target, NameOrDefault(value_name), type, data, data_bytes);
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR value_name) {
    return WithDatabase(true, [&](RegistryDatabase& database) {
        RegistryKeyId target = 0;
        if (LONG status = ResolveHandle(database, key, &target))
            return status;
        return static_cast<LONG>(database.DeleteValue(target, NameOrDefault(value_name))
                                     ? ERROR_SUCCESS
                                     : ERROR_FILE_NOT_FOUND);
    });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
    if (!sub_key)
        return ERROR_INVALID_PARAMETER;
    return WithDatabase(true, [&](RegistryDatabase& database) {
        RegistryKeyId target = 0;
        if (LONG status = WalkPath(database, key, sub_key, false, &target, nullptr))
            return status;
        // An empty path leads to the handle's own key, which can be a root; roots are refused like
        // keys with subkeys.
        if (IsRoot(target) || database.HasChildren(target)) {
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        }
        database.DeleteTree(target);
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR sub_key) {
    return WithDatabase(true, [&](RegistryDatabase& database) {
        RegistryKeyId target = 0;
        if (LONG status = WalkPath(database, key, sub_key, false, &target, nullptr))
            return status;
        // Without a path the handle's own key is emptied but kept, so the handle stays usable; a
        // named key goes with its contents.
        if (!sub_key || !*sub_key || IsRoot(target)) {
            database.DeleteContents(target);
        } else {
            database.DeleteTree(target);
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_units, LPDWORD reserved,
                      LPWSTR key_class, LPDWORD class_units, PFILETIME last_write_time) {
    if (!name || !name_units || reserved)
        return ERROR_INVALID_PARAMETER;
    return WithDatabase(false, [&](RegistryDatabase& database) {
        RegistryKeyId target = 0;
        if (LONG status = ResolveHandle(database, key, &target))
            return status;
        // Each call looks the index up afresh, so a key added or deleted between two calls can
        // shift the later ones.
        const auto child = database.ChildName(target, index);
        if (!child)
            return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
        if (LONG status = CopyName(*child, name, name_units))
            return status;
        // The caller gets an empty class string if there is room for its terminator, and a length
        // of 0 either way.
        if (key_class && class_units && *class_units > 0)
            key_class[0] = 0;
        if (class_units)
            *class_units = 0;
        if (last_write_time)
            *last_write_time = FILETIME{0, 0};
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD value_name_units,
                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_bytes) {
    if (!value_name || !value_name_units || reserved || (data && !data_bytes)) {
        return ERROR_INVALID_PARAMETER;
    }
    return WithDatabase(false, [&](RegistryDatabase& database) {
        RegistryKeyId target = 0;
        if (LONG status = ResolveHandle(database, key, &target))
            return status;
        const auto value = database.ValueAt(target, index);
        if (!value)
            return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
        // The name is copied first; if it does not fit, type, data and *data_bytes are left as
        // they were.
        if (LONG status = CopyName(value->name, value_name, value_name_units))
            return status;
        return CopyValue(*value, type, data, data_bytes);
    });
}

LSTATUS KrlRegTransaction(bool write, const std::function<LSTATUS()>& work) {
    // The callback gets no database: the Reg functions it calls go through WithDatabase again, on
    // the same instance, and so run inside this transaction.
    return WithDatabase(write, [&](RegistryDatabase&) { return work(); });
}
