/*
 * Replaces a file as a whole and reads one up to a size limit. Both functions hold the descriptor
 * in a small guard that closes it on return, and both report failure by their result alone.
 */
#include "profile_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "win32/text.h"

namespace clientcore {
namespace {

// Closes a file descriptor on every path.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

}  // namespace

bool WriteOwnerOnlyFile(const std::u16string& path, const driver::Bytes& bytes) {
    const std::string target = Utf16ToUtf8(path);
    // The temporary file sits in the target's directory, so the rename stays within one file
    // system; the process id keeps two processes from sharing it.
    const std::string temporary = target + ".tmp" + std::to_string(getpid());
    {
        Descriptor file{open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
        if (file.fd < 0) {
            return false;
        }
        size_t written = 0;
        while (written < bytes.size()) {
            // A write may take only part of the data, so the loop goes on from what was written.
            const ssize_t n = write(file.fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0) {
                unlink(temporary.c_str());
                return false;
            }
            written += static_cast<size_t>(n);
        }
        // The mode given to open counts only when the file is created, so it is set again for a
        // leftover temporary file. The sync comes before the rename, so the path does not come to
        // name data that has not reached the disk.
        if (fchmod(file.fd, 0600) != 0 || fsync(file.fd) != 0) {
            unlink(temporary.c_str());
            return false;
        }
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<driver::Bytes> ReadSmallFile(const std::u16string& path, size_t limit) {
    Descriptor file{open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > limit) {
        return std::nullopt;
    }
    // One spare byte shows an overrun: with a limit of 8192 the buffer holds 8193. It also means
    // that no read asks for 0 bytes, so a result of 0 is the end of the file.
    driver::Bytes bytes(limit + 1);
    size_t size = 0;
    for (;;) {
        const ssize_t n = read(file.fd, bytes.data() + size, bytes.size() - size);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        size += static_cast<size_t>(n);
        if (size > limit) {
            return std::nullopt;  // grew while being read
        }
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace clientcore
