// The registry functions of Windows on an SQLite database.
//
// Roots HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, each its own tree. Key and
// value names compare case-insensitively (Unicode simple case folding of the common alphabets) and
// keep the case they were created with. Value data are stored as the bytes given, with their type
// (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY or any other number). Access masks,
// options and security attributes are accepted and not enforced.
//
// The database is the file named by the environment variable KRL_REGISTRY_DB, else
// $XDG_DATA_HOME/krl/registry.db, else $HOME/.local/share/krl/registry.db (folders created as
// needed). It is opened on first use in write-ahead-log mode with a busy timeout, so several
// processes may use it at once; every write is one transaction. Handles are valid in the process
// that opened them; one that was closed, or any other pointer, answers ERROR_INVALID_HANDLE.
#pragma once

#include <functional>

#include "win32/errors.h"
#include "win32/types.h"

using LSTATUS = LONG;

// A sub-key path that begins with '\'.
constexpr DWORD ERROR_BAD_PATHNAME = 161;
using REGSAM = DWORD;
using PHKEY = HKEY*;

#define HKEY_CLASSES_ROOT  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights (not enforced).
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Creation options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Sub-key paths are '\'-separated; a leading '\' answers ERROR_BAD_PATHNAME. A null or empty path
// opens (another handle to) the key itself. A key deleted while a handle to it is open answers
// ERROR_KEY_DELETED through that handle.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options,
                        REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCloseKey(HKEY key);

// A null or empty value name is the key's default value. Reading with a null `data` answers the
// size; a buffer too small answers ERROR_MORE_DATA with the size needed in *data_bytes.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD data_bytes);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD data_bytes);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR value_name);

// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key);
// Deletes `sub_key` with everything below it; with a null `sub_key`, the subkeys and values of
// `key` itself (the key stays).
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR sub_key);

// Subkeys enumerate in case-insensitive name order, values in the order they were first set.
// `name_units` is the buffer size in characters including the terminator on entry and the
// length without it on return; too small answers ERROR_MORE_DATA; past the end
// ERROR_NO_MORE_ITEMS. Classes are empty; the write time is zero.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_units, LPDWORD reserved,
                      LPWSTR key_class, LPDWORD class_units, PFILETIME last_write_time);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD value_name_units,
                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_bytes);

// An extension of this layer: runs `work` as one transaction (write: taking the write lock at
// once), so the registry calls the calling thread makes inside it take effect together or not at
// all, and a registry that already holds what they write is not written to. `work` answers
// ERROR_SUCCESS to commit; any other answer, or a failure of the database, rolls everything back
// and is answered. Other threads' and processes' calls wait until it ends.
LSTATUS KrlRegTransaction(bool write, const std::function<LSTATUS()>& work);
