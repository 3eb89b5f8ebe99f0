// Version records read back from stamped files, and the ELF reader against damaged files.
#include <elf.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_module.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/text.h"
#include "win32/version_record.h"

namespace {

// Checks the version calls first on intact modules and then on damaged ELF files. The first test
// turns module handles into paths and takes each path through size, block and fixed info. The
// fixture reads the stamped test library's bytes, and its own small ELF walk yields the offsets
// that the damage cases aim at. Each case changes a fresh copy, writes it under a new name and
// asks for the record size, so a result is either the full record size or 0 with an error code.
std::u16string PathOf(HMODULE module) {
    WCHAR buffer[4096];
    return std::u16string(buffer, GetModuleFileNameW(module, buffer, 4096));
}

// The query of a single backslash asks for the root block. Nothing is copied here: the result is
// the pointer VerQueryValueW stored, so the block has to outlive it. Null covers both a refused
// query and a value of the wrong length.
const VS_FIXEDFILEINFO* FixedInfo(const std::vector<BYTE>& block) {
    LPVOID fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\", &fixed, &length) ||
        length != sizeof(VS_FIXEDFILEINFO)) {
        return nullptr;
    }
    return static_cast<const VS_FIXEDFILEINFO*>(fixed);
}

TEST(FileVersion, StampedLibraryAndProgramCarryTheProjectVersion) {
    constexpr DWORD kMs = (KRL_TEST_VERSION_MAJOR << 16) | KRL_TEST_VERSION_MINOR;
    constexpr DWORD kLs = (KRL_TEST_VERSION_BUILD << 16) | KRL_TEST_VERSION_REVISION;
    for (HMODULE module : {Win32TestModuleHandle(), KrlThisModule()}) {
        const std::u16string path = PathOf(module);
        // Starts at 1 so that the check for 0 below proves the call wrote to it.
        DWORD handle = 1;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_EQ(sizeof(KrlVersionRecord), size) << Utf16ToUtf8(path);
        EXPECT_EQ(0u, handle);
        std::vector<BYTE> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
        const VS_FIXEDFILEINFO* fixed = FixedInfo(block);
        ASSERT_NE(nullptr, fixed);
        EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
        EXPECT_EQ(kMs, fixed->dwFileVersionMS);
        EXPECT_EQ(kLs, fixed->dwFileVersionLS);
        EXPECT_EQ(kMs, fixed->dwProductVersionMS);
        EXPECT_EQ(kLs, fixed->dwProductVersionLS);

        // One byte too few has to be refused outright, not answered with a shortened record.
        std::vector<BYTE> short_block(size - 1);
        EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, short_block.data()));
        EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
        // The same block that answered the root query has no string values to give, so callers
        // must work from the fixed numbers.
        LPVOID value = nullptr;
        UINT length = 0;
        EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion",
                                    &value, &length));
    }
    // The size is right but the content is not: zeros must not come back as a valid version
    // 0.0.0.0.
    const std::vector<BYTE> zeros(sizeof(KrlVersionRecord));
    EXPECT_EQ(nullptr, FixedInfo(zeros));
}

// Copies of the stamped test library, damaged in one place each.
class DamagedFile : public ::testing::Test {
protected:
    DamagedFile() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/win32_file_version_XXXXXX";
        directory_ = mkdtemp(pattern);
        std::ifstream in(Utf16ToUtf8(PathOf(Win32TestModuleHandle())), std::ios::binary);
        original_.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~DamagedFile() override { std::filesystem::remove_all(directory_); }

    // A version offset of 0 can stand for "not found", because offset 0 of an ELF file holds the
    // ELF header and never a section header.
    struct Layout {
        size_t header = 0;          // offset of the section header table
        size_t names = 0;           // offset of the section-name table's header
        size_t version = 0;         // offset of ".krl_version"'s section header
        uint64_t names_offset = 0;  // file offset of the section-name table
        uint64_t names_size = 0;
    };

    // Finds the section headers in the undamaged copy (the test's own small ELF walk).
    Layout Find() const {
        Elf64_Ehdr header;
        // Headers are copied out with memcpy because a char buffer at an arbitrary offset promises
        // no alignment for the ELF structs.
        std::memcpy(&header, original_.data(), sizeof(header));
        Layout layout;
        layout.header = header.e_shoff;
        // e_shstrndx is an index into the header table, not an offset. With the table at 8000 and
        // index 30, the header lies at 8000 + 30 * 64 = 9920.
        layout.names = header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr);
        Elf64_Shdr names;
        std::memcpy(&names, original_.data() + layout.names, sizeof(names));
        layout.names_offset = names.sh_offset;
        layout.names_size = names.sh_size;
        for (size_t i = 0; i < header.e_shnum; ++i) {
            const size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
            Elf64_Shdr section;
            std::memcpy(&section, original_.data() + at, sizeof(section));
            // sh_name counts from the start of the name table, so the text lies at sh_offset +
            // sh_name. strcmp relies on the terminator there, which holds for the undamaged bytes.
            if (std::strcmp(original_.data() + names.sh_offset + section.sh_name, ".krl_version") ==
                0) {
                layout.version = at;
            }
        }
        return layout;
    }

    // T decides how many bytes are overwritten, so callers spell it out to match the field. A
    // plain 0 for e_shnum would be an int and its four bytes would also clear e_shstrndx, which
    // follows directly.
    template <class T>
    static void Put(std::vector<char>& bytes, size_t at, T value) {
        std::memcpy(bytes.data() + at, &value, sizeof(value));
    }

    std::u16string Write(const std::vector<char>& bytes) {
        const std::string path = directory_ + "/file" + std::to_string(files_++);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is handed out. The counter keeps one case from overwriting another's
        // file.
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return Utf8ToUtf16(path);
    }

    std::string directory_;
    std::vector<char> original_;
    int files_ = 0;
};

TEST_F(DamagedFile, EveryOffsetAndLengthIsChecked) {
    const Layout at = Find();
    ASSERT_NE(0u, at.version) << "the stamped library has no version section";
    // File offset of the record's first byte, read after the assertion above because a version
    // offset of 0 would read the ELF header as a section header. The cases that flip a bit there
    // use xor with 1, which changes the byte whatever it held.
    const size_t record = [&] {
        Elf64_Shdr section;
        std::memcpy(&section, original_.data() + at.version, sizeof(section));
        return section.sh_offset;
    }();
    const uint64_t size = original_.size();
    using Damage = std::function<void(std::vector<char>&)>;
    // The damage edits its copy in place and may also shorten or replace it. Several lambdas hold
    // at, size and record by reference, so the cases must not outlive this test body.
    struct Case {
        const char* what;
        Damage damage;
        DWORD error;  // ERROR_SUCCESS: the record is found
    };
    // An unusable header or section table gives ERROR_BAD_FORMAT; a readable table that leads to
    // no valid record gives ERROR_RESOURCE_TYPE_NOT_FOUND. A table offset of 0 is in the second
    // group, since ELF uses it for a file without sections. The wrapping offset is 2^64 - 9:
    // adding one 64-byte header gives 55, which a check on the plain sum would accept.
    const std::vector<Case> cases = {
        {"undamaged", [](auto&) {}, ERROR_SUCCESS},
        {"cut inside the ELF header", [](auto& b) { b.resize(40); }, ERROR_BAD_FORMAT},
        {"32-bit class", [](auto& b) { b[EI_CLASS] = ELFCLASS32; }, ERROR_BAD_FORMAT},
        {"big-endian", [](auto& b) { b[EI_DATA] = ELFDATA2MSB; }, ERROR_BAD_FORMAT},
        {"table past the end",
         [&](auto& b) { Put<uint64_t>(b, offsetof(Elf64_Ehdr, e_shoff), size - 10); },
         ERROR_BAD_FORMAT},
        {"table offset wraps",
         [](auto& b) { Put<uint64_t>(b, offsetof(Elf64_Ehdr, e_shoff), ~uint64_t{0} - 8); },
         ERROR_BAD_FORMAT},
        {"entry size", [](auto& b) { Put<uint16_t>(b, offsetof(Elf64_Ehdr, e_shentsize), 40); },
         ERROR_BAD_FORMAT},
        {"extended count too large",
         [&](auto& b) {
             // When e_shnum is 0, ELF keeps the real count in sh_size of the first section header.
             // 2^58 entries of 64 bytes make 2^64, which wraps to 0, so a check on the multiplied
             // length would take the table for empty.
             Put<uint16_t>(b, offsetof(Elf64_Ehdr, e_shnum), 0);
             Put<uint64_t>(b, at.header + offsetof(Elf64_Shdr, sh_size), uint64_t{1} << 58);
         },
         ERROR_BAD_FORMAT},
        {"name table index",
         [](auto& b) { Put<uint16_t>(b, offsetof(Elf64_Ehdr, e_shstrndx), 0xFF00); },
         ERROR_BAD_FORMAT},
        {"no section table", [](auto& b) { Put<uint64_t>(b, offsetof(Elf64_Ehdr, e_shoff), 0); },
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"name table past the end",
         [&](auto& b) { Put<uint64_t>(b, at.names + offsetof(Elf64_Shdr, sh_offset), size); },
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"section renamed",
         [&](auto& b) {
             Elf64_Shdr section;
             std::memcpy(&section, b.data() + at.version, sizeof(section));
             // The + 1 steps over the dot, so the name becomes ".Xrl_version" while the section
             // header stays intact.
             b[at.names_offset + section.sh_name + 1] = 'X';
         },
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"name runs past its table",
         [&](auto& b) {
             // The name now starts 3 bytes before the end of its table, but ".krl_version" needs
             // 13 with its terminator. The comparison has to stop at the table's end.
             Put<uint32_t>(b, at.version + offsetof(Elf64_Shdr, sh_name), at.names_size - 3);
         },
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"record past the end",
         [&](auto& b) {
             // The record contains a VS_FIXEDFILEINFO of 52 bytes, so it cannot fit into the last
             // 20 bytes of the file.
             Put<uint64_t>(b, at.version + offsetof(Elf64_Shdr, sh_offset), size - 20);
         },
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"record size",
         [&](auto& b) { Put<uint64_t>(b, at.version + offsetof(Elf64_Shdr, sh_size), 59); },
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"no bits",
         [&](auto& b) { Put<uint32_t>(b, at.version + offsetof(Elf64_Shdr, sh_type), SHT_NOBITS); },
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"record magic", [&](auto& b) { b[record] ^= 1; }, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"signature", [&](auto& b) { b[record + offsetof(KrlVersionRecord, fixed)] ^= 1; },
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"not ELF at all",
         [](auto& b) {
             b.assign({'t', 'e', 'x', 't', '\n'});
         },
         ERROR_BAD_FORMAT},
        {"empty", [](auto& b) { b.clear(); }, ERROR_BAD_FORMAT},
    };
    for (const Case& c : cases) {
        // Starting from the original each time keeps damage from adding up across cases.
        std::vector<char> bytes = original_;
        c.damage(bytes);
        const std::u16string path = Write(bytes);
        // Cleared so that an earlier case's code cannot pass for this one's, and so that the
        // undamaged case can demand that success leaves no error behind.
        SetLastError(ERROR_SUCCESS);
        const DWORD found = GetFileVersionInfoSizeW(path.c_str(), nullptr);
        EXPECT_EQ(c.error == ERROR_SUCCESS ? sizeof(KrlVersionRecord) : 0u, found) << c.what;
        EXPECT_EQ(c.error, GetLastError()) << c.what;
    }
}

TEST_F(DamagedFile, MissingFileAndDirectory) {
    const std::u16string missing = Utf8ToUtf16(directory_ + "/missing.so");
    EXPECT_EQ(0u, GetFileVersionInfoSizeW(missing.c_str(), nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    const std::u16string directory = Utf8ToUtf16(directory_);
    // The path exists, so this is not a "not found" error; a directory is answered like a file
    // that is not ELF.
    EXPECT_EQ(0u, GetFileVersionInfoSizeW(directory.c_str(), nullptr));
    EXPECT_EQ(ERROR_BAD_FORMAT, GetLastError());
    KrlVersionRecord record{};
    EXPECT_FALSE(GetFileVersionInfoW(missing.c_str(), 0, sizeof(record), &record));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

}  // namespace
