// The profile store through the library's entry: records kept in the registry, the walk, export
// and import of ".prf" files, and what another process writes seen after a refresh.
#include <sys/stat.h>

#include "clientcore_fixture.h"
#include "registry_testing/child_process.h"
#include "win32/text.h"

namespace clientcore_test {
namespace {

using Profiles = ClientcoreTest;

// Collects names in walk order, so the tests that compare whole lists also pin the order of the
// store. The loop stops at the first status that is not success, whatever it is.
std::vector<std::u16string> WalkNames(WcProfileManager* profiles) {
    std::vector<std::u16string> names;
    WcProfile* profile = nullptr;
    for (WcStatus status = profiles->GetFirstProfile(&profile); status == WC_STATUS_SUCCESS;
         status = profiles->GetNextProfile(&profile)) {
        std::u16string name;
        profile->GetName(&name);
        names.push_back(name);
    }
    // Asking once more past the end must still answer the end status. For an empty store this call
    // follows a GetFirstProfile that found nothing.
    EXPECT_EQ(profiles->GetNextProfile(&profile), WC_STATUS_NO_MORE_ITEMS);
    return names;
}

// The process id keeps test processes running side by side apart: "krl-export-" in process 4711
// gives krl-export-4711.prf. Within one process the same prefix gives the same path, so each use
// needs its own.
std::u16string TempPath(const char* name) {
    return Utf8ToUtf16((std::filesystem::temp_directory_path() /
                        (std::string(name) + std::to_string(getpid()) + ".prf"))
                           .string());
}

TEST_F(Profiles, ExportDeleteAndImportGiveTheSameRecord) {
    const WcProfileData data = HomeProfile();
    WcProfile* profile = Create(data);
    const std::u16string path = TempPath("krl-export-");
    ASSERT_EQ(profiles_->ExportProfile(profile, path, u""), WC_STATUS_SUCCESS);
    struct stat info {};
    ASSERT_EQ(stat(Utf16ToUtf8(path).c_str(), &info), 0);
    // The mask drops the file type bits of st_mode. 0600 lets only the owner read or write the
    // file, which matters because a profile record has a key field.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    WcProfile* again = nullptr;
    // The profile is still stored here, so its name clashes; the import below can succeed only
    // after the delete.
    EXPECT_EQ(profiles_->ImportProfile(&again, path), WC_STATUS_PROFILE_EXISTS);
    ASSERT_EQ(profiles_->DeleteProfile(profile), WC_STATUS_SUCCESS);
    WcProfileData gone;
    EXPECT_EQ(profile->GetData(&gone), STORAGE_ERROR);  // the old object stays safe to call
    EXPECT_EQ(WalkNames(profiles_), std::vector<std::u16string>{});

    ASSERT_EQ(profiles_->ImportProfile(&again, path), WC_STATUS_SUCCESS);
    WcProfileData imported;
    ASSERT_EQ(again->GetData(&imported), WC_STATUS_SUCCESS);
    EXPECT_EQ(imported, data);
    std::filesystem::remove(Utf16ToUtf8(path));
}

TEST_F(Profiles, DamagedOrForeignFilesAreRefusedAndTheStoreStaysAsItWas) {
    WcProfile* profile = Create(HomeProfile());
    const std::u16string path = TempPath("krl-damaged-");
    ASSERT_EQ(profiles_->ExportProfile(profile, path, u""), WC_STATUS_SUCCESS);
    std::string bytes;
    {
        std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // With the exported profile gone, a name clash cannot be what refuses the imports below.
    // "Kept" is the witness that a refused import leaves the store alone.
    ASSERT_EQ(profiles_->DeleteProfile(profile), WC_STATUS_SUCCESS);
    Create(HomeProfile(u"Kept"));
    struct Case {
        const char* what;
        std::string content;
    };
    std::string flipped = bytes;
    // Flips one bit near the end and keeps the length, so only a check of the content can notice
    // it.
    flipped[flipped.size() - 3] ^= 0x40;
    std::string version = bytes;
    // The value must differ from what the export writes at offset 8, or this case would be the
    // untouched file and would import.
    version[8] = 2;
    const Case cases[] = {
        {"a changed byte", flipped},
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"a byte appended", bytes + "x"},
        {"another version", version},
        {"a foreign file", "[profile]\nssid=Home\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the import reads it.
        std::ofstream(Utf16ToUtf8(path), std::ios::binary | std::ios::trunc) << c.content;
        WcProfile* imported = nullptr;
        EXPECT_EQ(profiles_->ImportProfile(&imported, path), WC_STATUS_BAD_FILE) << c.what;
        EXPECT_EQ(imported, nullptr) << c.what;
        EXPECT_EQ(WalkNames(profiles_), std::vector<std::u16string>{u"Kept"}) << c.what;
    }
    WcProfile* missing = nullptr;
    // Nothing is written under this prefix: a file that cannot be read has a different status from
    // one with bad content.
    EXPECT_EQ(profiles_->ImportProfile(&missing, TempPath("krl-missing-")), STORAGE_ERROR_READ);
    std::filesystem::remove(Utf16ToUtf8(path));
}

TEST_F(Profiles, SetDataRefusesInvalidRecordsAndDuplicateNames) {
    WcProfile* first = Create(HomeProfile(u"First"));
    WcProfile* second = Create(HomeProfile(u"Second"));
    struct Case {
        const char* what;
        void (*change)(WcProfileData&);
        WcStatus status;
    };
    // Each change is applied to a fresh valid record, so one field decides the status. The
    // overlong SSID sits in the second slot, "FIRST" against "First" shows that names clash
    // regardless of case, and the last case shows that a profile may keep its own name.
    const Case cases[] = {
        {"empty name", [](WcProfileData& d) { d.name.clear(); }, WC_STATUS_INVALID_PROFILE},
        {"short passphrase", [](WcProfileData& d) { d.key = u"short"; }, WC_STATUS_INVALID_PROFILE},
        {"unknown authentication", [](WcProfileData& d) { d.authentication = 3; },
         WC_STATUS_INVALID_PROFILE},
        {"overlong SSID", [](WcProfileData& d) { d.ssids[1] = std::u16string(300, u'a'); },
         WC_STATUS_INVALID_PROFILE},
        {"another profile's name", [](WcProfileData& d) { d.name = u"FIRST"; },
         WC_STATUS_PROFILE_EXISTS},
        {"a 64-digit hexadecimal key", [](WcProfileData& d) { d.key = std::u16string(64, u'a'); },
         WC_STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        WcProfileData data = HomeProfile(u"Second");
        c.change(data);
        EXPECT_EQ(second->SetData(data), c.status) << c.what;
    }
    WcProfileData stored;
    ASSERT_EQ(first->GetData(&stored), WC_STATUS_SUCCESS);
    EXPECT_EQ(stored, HomeProfile(u"First"));
}

TEST_F(Profiles, AnotherProcessesWriteIsSeenAfterRefreshWithIdentityKept) {
    WcProfile* mine = Create(HomeProfile(u"Mine"));
    ChildProcess writer(PROFILE_WRITER, {"Theirs", "Home", "Mine", "Cafe"}, {},
                        {win32::kDriverConfigVariable});
    ASSERT_TRUE(writer.Started());
    // Waiting for the exit ensures both writes are stored before the walks below.
    ASSERT_EQ(writer.Wait(), 0);

    // Until the refresh, the walk shows only what this process already knew.
    EXPECT_EQ(WalkNames(profiles_), std::vector<std::u16string>{u"Mine"});
    ASSERT_EQ(profiles_->RefreshFromStorage(0), WC_STATUS_SUCCESS);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(WalkNames(profiles_), (std::vector<std::u16string>{u"Mine", u"Theirs"}));
    WcProfile* found = nullptr;
    ASSERT_EQ(profiles_->GetProfileByName(&found, u"mine"), WC_STATUS_SUCCESS);
    // The refresh updates the existing object instead of replacing it, so pointers held by callers
    // stay usable and show the new SSID.
    EXPECT_EQ(found, mine);
    WcProfileData data;
    ASSERT_EQ(mine->GetData(&data), WC_STATUS_SUCCESS);
    EXPECT_EQ(data.ssids[0], u"Cafe");
}

TEST_F(Profiles, UserCopyIsPrivateAndUnnamed) {
    WcProfile* shared = Create(HomeProfile(u"Shared"));
    WcProfile* copy = nullptr;
    ASSERT_EQ(profiles_->CreateUserCopy(&copy, shared), WC_STATUS_SUCCESS);
    WcProfileData data;
    ASSERT_EQ(copy->GetData(&data), WC_STATUS_SUCCESS);
    EXPECT_EQ(data.scope, 2u);
    EXPECT_FALSE(data.owner.empty());
    EXPECT_TRUE(data.name.empty());
    EXPECT_EQ(data.ssids, HomeProfile().ssids);
    int count = 0;
    EXPECT_EQ(profiles_->GetProfileCount(&count), WC_STATUS_SUCCESS);
    // The shared profile and its copy: an unnamed copy still counts.
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace clientcore_test
