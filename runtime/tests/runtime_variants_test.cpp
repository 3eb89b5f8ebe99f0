// The runtime's variants as real libraries: each probe library has one variant compiled in and
// the package's version stamped on it, as the deliverables have.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "win32/types.h"
#include "win32/version.h"

namespace {

using OwnBuildVersion = bool (*)(int*, int*, int*, int*);
using IsXp64Probe = bool (*)();

// A probe library, loaded for the process's life as a deliverable would be (the kernel layer's
// process-wide caches in its copy stay reachable).
class CProbe {
public:
    explicit CProbe(const std::string& variant)
        : path_(KRL_TEST_PROBE_DIR "/libruntime_probe_" + variant + ".so"),
          handle_(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
    ~CProbe() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    CProbe(const CProbe&) = delete;
    CProbe& operator=(const CProbe&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    bool Has(const char* symbol) const { return dlsym(handle_, symbol) != nullptr; }

    // The library's own file version, read through its own module path.
    bool ReadsPackageVersion() const {
        const auto read = reinterpret_cast<OwnBuildVersion>(dlsym(handle_, "ProbeOwnBuildVersion"));
        int major = 0, minor = 0, build = 0, revision = 0;
        return read != nullptr && read(&major, &minor, &build, &revision) &&
               major == KRL_TEST_VERSION_MAJOR && minor == KRL_TEST_VERSION_MINOR &&
               build == KRL_TEST_VERSION_BUILD && revision == KRL_TEST_VERSION_REVISION;
    }

    bool IsXp64() const { return reinterpret_cast<IsXp64Probe>(dlsym(handle_, "ProbeIsXp64"))(); }

private:
    const std::string path_;
    void* const handle_;
};

void ConfigureVersion(const char* winver) {
    setenv("KRL_WINVER", winver, 1);
    KrlReloadVersionSettings();
}

struct VariantCase {
    const char* variant;
    bool has_os_code;  // GetOsCode, IsXp64, IsInSystemDirectory
    bool has_os_name;
};

class RuntimeVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(RuntimeVariant, ReadsItsOwnLibrarysVersionRecord) {
    const CProbe probe(GetParam().variant);
    ASSERT_TRUE(probe.Loaded()) << dlerror();
    EXPECT_TRUE(probe.ReadsPackageVersion());
}

TEST_P(RuntimeVariant, HoldsItsVersionHelpersOnly) {
    const CProbe probe(GetParam().variant);
    ASSERT_TRUE(probe.Loaded()) << dlerror();
    EXPECT_EQ(probe.Has("ProbeIsXp64"), GetParam().has_os_code);
    EXPECT_EQ(probe.Has("ProbeOsName"), GetParam().has_os_name);
}

// On XP x64 with the library in the system directory, the variants that switch the redirection
// off only there try to, and all read their file: Wow64 is absent.
[[noreturn]] void ReadOwnVersionInSystemDirectoryOnXp64(const char* variant) {
    ConfigureVersion("5.2 nt workstation");
    setenv("KRL_SYSTEM_DIRECTORY", KRL_TEST_PROBE_DIR, 1);
    KrlReloadVersionSettings();
    const CProbe probe(variant);
    std::_Exit(probe.Loaded() && probe.ReadsPackageVersion() ? 0 : 1);
}

TEST_P(RuntimeVariant, ReadsItsVersionOnXp64WithoutWow64) {
    EXPECT_EXIT(ReadOwnVersionInSystemDirectoryOnXp64(GetParam().variant),
                ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Variants, RuntimeVariant,
                         ::testing::Values(VariantCase{"pairapi", true, true},
                                           VariantCase{"drvlink", true, false},
                                           VariantCase{"wlanexport", true, false},
                                           VariantCase{"wscproto", false, false},
                                           VariantCase{"cliexport", false, false}),
                         [](const auto& info) { return std::string(info.param.variant); });

// Each library computes and keeps its own code: pairapi's first answer stays when the system's
// answer changes, while drvlink, asked for the first time after the change, sees the new one.
[[noreturn]] void AskTwoLibrariesAcrossAChange() {
    const CProbe pairapi("pairapi");
    const CProbe drvlink("drvlink");
    ConfigureVersion("5.2 nt workstation");
    const bool first = pairapi.IsXp64();
    ConfigureVersion("5.1 nt");
    const bool separate = first && !drvlink.IsXp64() && pairapi.IsXp64();
    std::_Exit(separate ? 0 : 1);
}

TEST(RuntimeVariants, EachLibraryKeepsItsOwnOsCode) {
    EXPECT_EXIT(AskTwoLibrariesAcrossAChange(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
