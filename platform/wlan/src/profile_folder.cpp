/*
 * Keeps each profile as one file, whose path follows from the interface's GUID and the profile's
 * name. SaveProfile and LoadProfile build that path with the same helpers, so a saved name is
 * found again as long as the environment names the same root, which is read anew on each call. A
 * save fills a temporary file and renames it over the old one, so a reader finds either the old
 * document or the new one, whole.
 */
#include "profile_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "com/guid.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace wlan {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// A variable that is set but empty counts as unset; without a usable HOME the store lies below the
// current directory.
std::string StoreRoot() {
    if (const char* root = std::getenv("KRL_WLAN_STORE"); root && *root)
        return root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/krl/wlan";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/krl/wlan";
}

// "Ab" becomes "4162.xml", and a slash becomes 2F, so it cannot act as a separator.
std::string HexName(std::u16string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Unsigned, because a byte of 0x80 or more could otherwise be negative and index outside
    // kDigits.
    for (unsigned char byte : Utf16ToUtf8(name)) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex + ".xml";
}

// Makes each missing folder of `path` and leaves the last one owner-only.
bool MakeFolders(const std::string& path) {
    // The search starts at 1 to step over a leading slash. For "/a/b" the parts are "/a" and then,
    // when no slash is left, the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // mkdir leaves the mode of an existing folder alone, so it is set here in any case.
    return chmod(path.c_str(), kFolderMode) == 0;
}

// Owns a file descriptor.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : fd_(fd) {}
    ~CFileDescriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return fd_; }
    // The descriptor is given up before the result is known, so the destructor does not close it a
    // second time. The result matters because close can report a late write error.
    bool Close() { return close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes; the rest goes out in the next round.
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

std::string ProfileFolderPath(const GUID& interface_guid) {
    // The braced form has 38 characters and a terminator, which fits in 40.
    WCHAR text[40] = {};
    StringFromGUID2(interface_guid, text, 40);
    return StoreRoot() + "/Interfaces/" + Utf16ToUtf8(text);
}

DWORD SaveProfile(const GUID& interface_guid, std::u16string_view name, std::string_view utf8,
                  bool overwrite) {
    const std::string folder = ProfileFolderPath(interface_guid);
    const std::string path = folder + "/" + HexName(name);
    if (!MakeFolders(folder))
        return ERROR_ACCESS_DENIED;
    if (!overwrite && access(path.c_str(), F_OK) == 0)
        return ERROR_ALREADY_EXISTS;
    // In the same folder, so that the rename stays within one file system.
    const std::string temporary = path + ".new";
    // A file left by an interrupted save would make O_EXCL fail.
    unlink(temporary.c_str());
    CFileDescriptor file(
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    // The steps stop at the first failure. The mode is set before any content is written, and the
    // data is synced before the rename gives it the final name.
    const bool written = file.Get() >= 0 && fchmod(file.Get(), kFileMode) == 0 &&
                         WriteAll(file.Get(), utf8) && fsync(file.Get()) == 0 && file.Close();
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        // The old profile, if there is one, is still untouched at this point.
        unlink(temporary.c_str());
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

std::optional<std::string> LoadProfile(const GUID& interface_guid, std::u16string_view name) {
    const std::string path = ProfileFolderPath(interface_guid) + "/" + HexName(name);
    CFileDescriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0)
        return std::nullopt;
    std::string document;
    char buffer[4096];
    for (ssize_t got; (got = read(file.Get(), buffer, sizeof(buffer))) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        // A read error gives none, not the part read so far.
        if (got < 0)
            return std::nullopt;
        document.append(buffer, static_cast<size_t>(got));
    }
    return document;
}

}  // namespace wlan
