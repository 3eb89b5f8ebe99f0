// GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW over the version record in a
// file's ELF section ".krl_version". The file is outside input: every offset and length is checked
// against the file's size before it is read.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/text.h"
#include "win32/version_record.h"

namespace {

// Finds a fixed-size version record in an ELF file and serves it through the Windows version
// calls. ReadRecord opens the file, lets FindRecord walk from the ELF header through the section
// headers to the named section, and turns the outcome into a last error. GetFileVersionInfoSizeW
// and GetFileVersionInfoW each do this walk anew, as nothing is cached between them.
// VerQueryValueW touches no file: it checks the block the caller got from GetFileVersionInfoW and
// returns a pointer into it.
constexpr char kSectionName[] = ".krl_version";

// Owns the descriptor, hence no copies: two owners would close it twice.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat status {};
        // When open fails, fstat is not called, so it cannot overwrite the errno that ReadRecord
        // examines.
        if (fd_ >= 0 && fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
            size_ = static_cast<uint64_t>(status.st_size);
        }
    }
    ~ReadOnlyFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // Reads exactly `length` bytes at `offset`; false when they lie beyond the end of the file.
    bool Read(uint64_t offset, void* out, uint64_t length) const {
        // Written as a subtraction because offset + length could wrap around. The first test keeps
        // size_ - offset from going below zero: with size 100 and offset 90, a length of 20
        // exceeds the remaining 10 and fails.
        if (offset > size_ || length > size_ - offset) {
            return false;
        }
        auto* bytes = static_cast<char*>(out);
        while (length > 0) {
            // pread may return fewer bytes than asked, hence the loop. It returns 0 if the file
            // has shrunk since its size was taken, and the read then fails.
            const ssize_t got = pread(fd_, bytes, length, static_cast<off_t>(offset));
            if (got <= 0) {
                return false;
            }
            bytes += got;
            offset += static_cast<uint64_t>(got);
            length -= static_cast<uint64_t>(got);
        }
        return true;
    }

    uint64_t Size() const { return size_; }

private:
    int fd_;
    uint64_t size_ = 0;  // 0 for anything but a regular file
};

enum class Outcome {
    Found,
    BadFormat,
    NoRecord
};

// The record counts only with Found; with NoRecord it may hold bytes that failed validation.
struct Lookup {
    Outcome outcome;
    KrlVersionRecord record;
};

// Looks only at the identification bytes, which have no byte order. The later fields are used as
// read, without swapping, so big-endian files are refused here.
bool IsElf64LittleEndian(const Elf64_Ehdr& header) {
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB;
}

// Applied both to bytes from a file and to the block a caller passes to VerQueryValueW.
bool IsValidRecord(const KrlVersionRecord& record) {
    return record.magic == KRL_VERSION_RECORD_MAGIC && record.size == sizeof(KrlVersionRecord) &&
           record.fixed.dwSignature == VS_FFI_SIGNATURE;
}

// Whether the section's name in the section-name table is ".krl_version".
bool HasSectionName(const ReadOnlyFile& file, const Elf64_Shdr& names, const Elf64_Shdr& section) {
    // The size includes the terminating zero, 13 bytes in all, so a longer name such as
    // ".krl_version2" does not match.
    char name[sizeof(kSectionName)];
    return section.sh_name <= names.sh_size && sizeof(name) <= names.sh_size - section.sh_name &&
           file.Read(names.sh_offset + section.sh_name, name, sizeof(name)) &&
           std::memcmp(name, kSectionName, sizeof(name)) == 0;
}

// The section headers, with the extended numbering of files with 0xFF00 sections or more.
std::optional<std::vector<Elf64_Shdr>> ReadSectionHeaders(const ReadOnlyFile& file,
                                                          const Elf64_Ehdr& header,
                                                          uint64_t& name_index) {
    // Section header 0 is read on its own first because it holds the real count and name-table
    // index when they do not fit the ELF header.
    Elf64_Shdr first{};
    if (header.e_shentsize != sizeof(Elf64_Shdr) ||
        !file.Read(header.e_shoff, &first, sizeof(first))) {
        return std::nullopt;
    }
    const uint64_t count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
    name_index = header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx : first.sh_link;
    // Bounds the count before memory is allocated for it: at 64 bytes per header, a file of 6400
    // bytes can have at most 100. The index test also rejects a count of zero and lets FindRecord
    // index the vector without a check.
    if (count > file.Size() / sizeof(Elf64_Shdr) || name_index >= count) {
        return std::nullopt;
    }
    std::vector<Elf64_Shdr> sections(count);
    if (!file.Read(header.e_shoff, sections.data(), count * sizeof(Elf64_Shdr))) {
        return std::nullopt;
    }
    return sections;
}

Lookup FindRecord(const ReadOnlyFile& file) {
    Elf64_Ehdr header{};
    if (!file.Read(0, &header, sizeof(header)) || !IsElf64LittleEndian(header)) {
        return {Outcome::BadFormat, {}};
    }
    // A zero offset means the ELF file has no section headers, which is valid, so the record is
    // missing and the format is not bad.
    if (header.e_shoff == 0) {
        return {Outcome::NoRecord, {}};
    }
    uint64_t name_index = 0;
    const auto sections = ReadSectionHeaders(file, header, name_index);
    if (!sections) {
        return {Outcome::BadFormat, {}};
    }
    const Elf64_Shdr& names = (*sections)[name_index];
    // A SHT_NOBITS section occupies no bytes in the file, so its offset leads to no name data.
    if (names.sh_type == SHT_NOBITS) {
        return {Outcome::BadFormat, {}};
    }
    for (const Elf64_Shdr& section : *sections) {
        if (!HasSectionName(file, names, section)) {
            continue;
        }
        KrlVersionRecord record{};
        const bool read = section.sh_type != SHT_NOBITS && section.sh_size == sizeof(record) &&
                          file.Read(section.sh_offset, &record, sizeof(record));
        // The first section with the name decides; if its content is rejected, the search does not
        // go on to another.
        return {read && IsValidRecord(record) ? Outcome::Found : Outcome::NoRecord, record};
    }
    return {Outcome::NoRecord, {}};
}

// The file's record, or none with the last error set.
std::optional<KrlVersionRecord> ReadRecord(LPCWSTR file_name) {
    if (file_name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const ReadOnlyFile file(Utf16ToUtf8(file_name));
    if (!file.IsOpen()) {
        SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED
                                                       : ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    const Lookup lookup = FindRecord(file);
    switch (lookup.outcome) {
    case Outcome::Found:
        return lookup.record;
    case Outcome::BadFormat:
        SetLastError(ERROR_BAD_FORMAT);
        return std::nullopt;
    case Outcome::NoRecord:
        break;
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
}

}  // namespace

// Zero means failure, with the last error set by ReadRecord; any success gives the same fixed
// size.
DWORD GetFileVersionInfoSizeW(LPCWSTR file_name, LPDWORD handle) {
    if (handle != nullptr) {
        *handle = 0;
    }
    return ReadRecord(file_name) ? sizeof(KrlVersionRecord) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR file_name, DWORD /*handle*/, DWORD size, LPVOID data) {
    const std::optional<KrlVersionRecord> record = ReadRecord(file_name);
    if (!record) {
        return FALSE;
    }
    // Tested after the file, so a bad file is reported as such even when the buffer is also too
    // small.
    if (data == nullptr || size < sizeof(KrlVersionRecord)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, &*record, sizeof(KrlVersionRecord));
    return TRUE;
}

// Answers only the root query "\". The block's length is not passed in, so it must hold at least a
// whole KrlVersionRecord. The returned pointer lies inside the block and lasts only as long as it
// does.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, PUINT length) {
    if (block == nullptr || sub_block == nullptr || buffer == nullptr || length == nullptr ||
        std::u16string_view(sub_block) != u"\\") {
        return FALSE;
    }
    KrlVersionRecord record;
    // Checked on a local copy, so the block need not be aligned for these reads.
    std::memcpy(&record, block, sizeof(record));
    if (!IsValidRecord(record)) {
        return FALSE;
    }
    *buffer = &static_cast<KrlVersionRecord*>(const_cast<void*>(block))->fixed;
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
