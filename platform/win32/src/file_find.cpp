// FindFirstFileW, FindNextFileW, FindClose over a folder read when the search starts.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/file_find.h"
#include "win32/handles.h"
#include "win32/kernel_object.h"
#include "win32/text.h"

namespace win32 {
namespace {

// Runs a folder search as a snapshot: FindFirstFileW splits the pattern into folder and wildcard,
// collects and sorts the matching names, and has Fill turn each into a find record. The records
// live in a FindObject behind the returned handle, so later changes to the folder do not show.
// FindNextFileW copies out one record per call and moves the object's cursor, which all users of
// the handle share. FindClose ends the search. KrlGetFileWriteTime needs no search and shares only
// the path and time conversion.
class FindObject final : public KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    // Index of the record the next FindNextFileW call returns.
    size_t next = 0;
};

// Only the separators change, so a drive prefix stays in the path. The path must not be null;
// callers check that first.
std::string LinuxPath(LPCWSTR path) {
    std::u16string text(path);
    std::replace(text.begin(), text.end(), u'\\', u'/');
    return Utf16ToUtf8(text);
}

bool Fill(const std::string& path, const std::string& name, WIN32_FIND_DATAW& data) {
    struct stat st {};
    // stat follows symbolic links, so a link is described by its target and a dangling one fails.
    if (stat(path.c_str(), &st) != 0) {
        return false;
    }
    std::u16string wide = Utf8ToUtf16(name);
    // The name must leave room for the terminator, which the zeroing of data below supplies.
    if (wide.size() >= MAX_PATH) {
        return false;
    }
    data = {};
    data.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if ((st.st_mode & S_IWUSR) == 0) {
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    }
    // struct stat has no birth time; this field carries the inode's last status change.
    data.ftCreationTime =
        KrlUnixTimeToFileTime(st.st_ctim.tv_sec, static_cast<uint32_t>(st.st_ctim.tv_nsec));
    data.ftLastAccessTime =
        KrlUnixTimeToFileTime(st.st_atim.tv_sec, static_cast<uint32_t>(st.st_atim.tv_nsec));
    data.ftLastWriteTime =
        KrlUnixTimeToFileTime(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
    auto size = static_cast<uint64_t>(st.st_size);
    // A 5 GiB file, 0x140000000 bytes, gives high 1 and low 0x40000000.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    std::copy(wide.begin(), wide.end(), data.cFileName);
    return true;
}

}  // namespace
}  // namespace win32

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = win32::LinuxPath(pattern);
    size_t slash = path.rfind('/');
    // "logs\*.txt" searches "logs" for "*.txt", "\a*" searches "/", and a bare "*.txt" searches
    // the current folder. A trailing separator leaves an empty wildcard, which matches no entry.
    std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string wildcard = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto found = std::make_shared<win32::FindObject>();
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        // Without FNM_PERIOD a "*" also matches ".", ".." and other names with a leading dot.
        if (fnmatch(wildcard.c_str(), entry->d_name, FNM_CASEFOLD | FNM_NOESCAPE) == 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    // readdir promises no order; sorting makes the results repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        WIN32_FIND_DATAW entry;
        // An entry that vanished since readdir is left out instead of failing the search.
        if (win32::Fill(folder + "/" + name, name, entry)) {
            found->entries.push_back(entry);
        }
    }
    if (found->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = found->entries[0];
    found->next = 1;
    return win32::InsertObject(found);
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    auto found = win32::LookupObject<win32::FindObject>(find);
    if (!found || data == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The cursor stays at the end, so further calls keep reporting ERROR_NO_MORE_FILES.
    if (found->next >= found->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = found->entries[found->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    // The typed lookup comes first, so a handle of another kind is refused and not closed.
    if (!win32::LookupObject<win32::FindObject>(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(find);
}

BOOL KrlGetFileWriteTime(LPCWSTR path, FILETIME* write_time) {
    struct stat st {};
    if (path == nullptr || write_time == nullptr ||
        stat(win32::LinuxPath(path).c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    *write_time =
        KrlUnixTimeToFileTime(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
    return TRUE;
}
