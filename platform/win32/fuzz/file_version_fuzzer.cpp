// Feeds arbitrary file contents to the version-record reader (ELF headers are outside input).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "win32/text.h"
#include "win32/version_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("version_record", 0);
    // The memory file is reused by all runs, so it is emptied first; otherwise a short input would
    // keep the tail of a longer one.
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    // The reader takes a path, and this one leads to the memory file without touching the disk.
    static const std::u16string path = Utf8ToUtf16("/proc/self/fd/" + std::to_string(fd));
    const DWORD length = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    KrlVersionRecord record{};
    if (length == sizeof(record) && GetFileVersionInfoW(path.c_str(), 0, sizeof(record), &record)) {
        LPVOID fixed = nullptr;
        UINT fixed_length = 0;
        // The answer is ignored; the call only exercises the parsing.
        VerQueryValueW(&record, u"\\", &fixed, &fixed_length);
    }
    return 0;
}
