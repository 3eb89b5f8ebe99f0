/*
 * Runs the registry functions against a temporary database and checks stored values, names,
 * ordering, deletion, handles, transactions, concurrent writers and the database file itself. The
 * tests call the public Reg* functions; small helpers own the handles, build UTF-16 data and
 * collect enumerated names. Each test works under key paths of its own, so what one leaves behind
 * does not disturb another. Two tests start the writer program as a child process, because they
 * need a second process or another environment.
 */
#include "registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "registry_testing/child_process.h"
#include "registry_testing/temp_registry.h"
#include "win32/text.h"

namespace {

// Owns a key handle for a test.
class Key {
public:
    Key() = default;
    // A Key that was never filled, or whose open failed and left it null, closes nothing.
    ~Key() {
        if (key_)
            RegCloseKey(key_);
    }
    // Two copies would close the same handle twice, and the second RegCloseKey would fail.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // Hands out the address for an out parameter. A handle already held would be overwritten
    // without being closed, so pass only an empty Key.
    HKEY* Put() { return &key_; }
    HKEY Get() const { return key_; }
    HKEY Release() { return std::exchange(key_, nullptr); }

private:
    HKEY key_ = nullptr;
};

// Opens the key when it exists and creates it, with missing parents, when it does not;
// `disposition` tells which happened. The handle is written through Put(), so `key` must be empty.
LSTATUS Create(HKEY parent, const char16_t* path, Key* key, DWORD* disposition = nullptr) {
    return RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key->Put(),
                           disposition);
}

// Encodes each UTF-16 unit low byte first, the way the registry stores text: "F" (U+0046) becomes
// 46 00. No terminator is added; a caller that wants one includes it in `text`.
std::vector<BYTE> Bytes(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

// Asks for the size first and then reads into a buffer of that size. A missing value and an empty
// one both give an empty vector, so a caller that must tell them apart also checks `type`.
std::vector<BYTE> Query(HKEY key, const char16_t* name, DWORD* type) {
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &bytes) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> data(bytes);
    // For an empty value data() may be null, which turns this into a second size query; it must
    // succeed all the same.
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, data.data(), &bytes), ERROR_SUCCESS);
    return data;
}

// The names that `enumerate(index, buffer, units)` answers from index 0 until it fails.
template <class Enumerate>
std::vector<std::u16string> Names(Enumerate enumerate) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // On input this is the buffer's room including the terminator, on output the name's length
        // without it, so it is set anew for every index.
        DWORD units = 256;
        // Any error ends the list, not just ERROR_NO_MORE_ITEMS, so the names in these tests must
        // fit 255 units and a terminator.
        if (enumerate(i, name, &units) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, units);
    }
    return names;
}

std::vector<std::u16string> SubkeyNames(HKEY key) {
    return Names([key](DWORD i, WCHAR* name, DWORD* units) {
        return RegEnumKeyExW(key, i, name, units, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::u16string> ValueNames(HKEY key) {
    return Names([key](DWORD i, WCHAR* name, DWORD* units) {
        return RegEnumValueW(key, i, name, units, nullptr, nullptr, nullptr, nullptr);
    });
}

TEST(Registry, ValuesKeepTheirTypeAndBytes) {
    struct Case {
        DWORD type;
        std::vector<BYTE> data;
    };
    // The explicit lengths keep the embedded and final nulls, which building from a bare pointer
    // would cut off: "one", null, "two", null, null is 9 units or 18 bytes. The REG_DWORD bytes
    // are 0x12345678, low byte first.
    const std::vector<Case> cases = {
        {REG_SZ, Bytes(std::u16string(u"Free\0", 5))},
        {REG_EXPAND_SZ, Bytes(std::u16string(u"%HOME%/x\0", 9))},
        {REG_MULTI_SZ, Bytes(std::u16string(u"one\0two\0\0", 9))},
        {REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {REG_BINARY, {0x00, 0xFF, 0x10}},
        {REG_BINARY, {}},
    };
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Types", &key), ERROR_SUCCESS);
    // All cases write the same value name, so each one after the first also checks that the new
    // data and type replace the old, down to data of no bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(RegSetValueExW(key.Get(), u"v", 0, c.type, c.data.data(),
                                 static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
        // Zero is none of the types in the table, so a query that left the type unset would be
        // noticed.
        DWORD type = 0;
        EXPECT_EQ(Query(key.Get(), u"v", &type), c.data);
        EXPECT_EQ(type, c.type);
    }
}

// The write-ahead log's size and time of last change: a commit that wrote anything changes them.
std::pair<uintmax_t, std::filesystem::file_time_type> LogStamp() {
    // Both file functions throw when the log does not exist, so something must have been written
    // before the first stamp is taken.
    const std::filesystem::path log = TempRegistryEnvironment::DatabasePath() + "-wal";
    return {std::filesystem::file_size(log), std::filesystem::last_write_time(log)};
}

TEST(Registry, TransactionTakesEffectTogetherOrNotAtAll) {
    const BYTE one[] = {1};
    // The failing answer has to come first: after a successful pass both keys would exist, and the
    // check that they are missing could no longer hold.
    for (const LSTATUS answer : {LSTATUS{ERROR_CANTWRITE}, LSTATUS{ERROR_SUCCESS}}) {
        SCOPED_TRACE(answer);
        // The callback's answer decides the outcome: ERROR_SUCCESS keeps its writes, another
        // status undoes them. Either way the answer is handed back as the result.
        const LSTATUS status = KrlRegTransaction(true, [&] {
            Key first;
            Key second;
            EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Together\\First", &first), ERROR_SUCCESS);
            EXPECT_EQ(RegSetValueExW(first.Get(), u"v", 0, REG_BINARY, one, 1), ERROR_SUCCESS);
            // A call that fails inside undoes nothing of the others.
            EXPECT_EQ(RegDeleteValueW(first.Get(), u"missing"), ERROR_FILE_NOT_FOUND);
            EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Together\\Second", &second),
                      ERROR_SUCCESS);
            return answer;
        });
        EXPECT_EQ(status, answer);
        Key first;
        Key second;
        // Both keys must share one fate: absent after ERROR_CANTWRITE, present after
        // ERROR_SUCCESS.
        const LSTATUS expected = answer == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        EXPECT_EQ(
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Together\\First", 0, KEY_READ, first.Put()),
            expected);
        EXPECT_EQ(
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Together\\Second", 0, KEY_READ, second.Put()),
            expected);
    }
}

TEST(Registry, SettingTheDataAValueHoldsWritesNothing) {
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Unchanged", &key), ERROR_SUCCESS);
    const BYTE data[] = {1, 2, 3};
    ASSERT_EQ(RegSetValueExW(key.Get(), u"v", 0, REG_BINARY, data, 3), ERROR_SUCCESS);
    // Taken after the first write, so that the log exists and already holds the value that is set
    // again below.
    const auto before = LogStamp();
    EXPECT_EQ(RegSetValueExW(key.Get(), u"v", 0, REG_BINARY, data, 3), ERROR_SUCCESS);
    // Creating a key that exists must not touch the log either, so this stays before the
    // comparison.
    Key again;
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Unchanged", &again), ERROR_SUCCESS);
    EXPECT_EQ(LogStamp(), before);
    // Other data, or the same bytes as another type, are written.
    EXPECT_EQ(RegSetValueExW(key.Get(), u"v", 0, REG_NONE, data, 3), ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(Query(key.Get(), u"v", &type), std::vector<BYTE>(data, data + 3));
    EXPECT_EQ(type, REG_NONE);
    EXPECT_NE(LogStamp(), before);
}

TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirCase) {
    Key created;
    DWORD disposition = 0;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"Case\\Pairapi.KrlApi", &created, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // "x" and its terminator are two units, hence the size of 4 bytes passed below.
    const std::vector<BYTE> text = Bytes(std::u16string(u"x\0", 2));
    ASSERT_EQ(RegSetValueExW(created.Get(), u"ThreadingModel", 0, REG_SZ, text.data(), 4),
              ERROR_SUCCESS);

    Key again;
    // The other spelling must reach the key made above instead of making a second one; the value
    // is then found through that handle, under a differently cased name too.
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"CASE\\pairapi.krlapi", &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    DWORD type = 0;
    EXPECT_EQ(Query(again.Get(), u"THREADINGMODEL", &type), text);

    // Non-ASCII letters fold too.
    Key accented;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"Case\\Äpfel", &accented), ERROR_SUCCESS);
    Key opened;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"case\\äPFEL", 0, KEY_READ, opened.Put()),
              ERROR_SUCCESS);

    Key parent;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Case", 0, KEY_READ, parent.Put()), ERROR_SUCCESS);
    // Order by the folded names' code points, as Windows sorts them: U+00C4 after "P".
    EXPECT_EQ(SubkeyNames(parent.Get()),
              (std::vector<std::u16string>{u"Pairapi.KrlApi", u"Äpfel"}));
    // The names come back as first spelled, although the key and the value have since been reached
    // in other cases.
    EXPECT_EQ(ValueNames(again.Get()), (std::vector<std::u16string>{u"ThreadingModel"}));
}

TEST(Registry, QuerySizesAndMissingValues) {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Test\\Sizes", &key), ERROR_SUCCESS);
    const BYTE data[6] = {1, 2, 3, 4, 5, 6};
    // A null name addresses the key's default value.
    ASSERT_EQ(RegSetValueExW(key.Get(), nullptr, 0, REG_BINARY, data, 6), ERROR_SUCCESS);

    DWORD bytes = 0;
    // Without a data buffer the call reports only the size.
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, 6u);
    BYTE small[4];
    // `bytes` carries the buffer's room in and the value's size out. Here 4 goes in and 6 comes
    // back along with ERROR_MORE_DATA, so a caller knows how much to allocate for another try.
    bytes = sizeof(small);
    EXPECT_EQ(RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr, small, &bytes),
              ERROR_MORE_DATA);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"absent", nullptr, nullptr, nullptr, &bytes),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key.Get(), u"absent"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key.Get(), nullptr), ERROR_SUCCESS);
    // The default value was there until the deletion above, so this shows that it is really gone.
    EXPECT_EQ(RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr, nullptr, &bytes),
              ERROR_FILE_NOT_FOUND);
}

TEST(Registry, EnumerationOrder) {
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Order", &key), ERROR_SUCCESS);
    // Created out of alphabetical order, so that a listing in order of creation would fail the
    // check below.
    for (const char16_t* name : {u"beta", u"Alpha", u"gamma"}) {
        Key child;
        ASSERT_EQ(Create(key.Get(), name, &child), ERROR_SUCCESS);
    }
    EXPECT_EQ(SubkeyNames(key.Get()), (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));

    const BYTE one = 1;
    // "A" names the same value as "a", so four calls leave three values.
    for (const char16_t* name : {u"z", u"a", u"m", u"A"}) {
        ASSERT_EQ(RegSetValueExW(key.Get(), name, 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
    }
    // Values enumerate in the order first set; setting one again keeps its place and name.
    EXPECT_EQ(ValueNames(key.Get()), (std::vector<std::u16string>{u"z", u"a", u"m"}));

    // Index 0 is "Alpha", which needs six units with its terminator, so this buffer is too small
    // for it by design.
    WCHAR name[2];
    DWORD units = 1;  // no room for the terminator
    EXPECT_EQ(RegEnumKeyExW(key.Get(), 0, name, &units, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    units = 2;
    // Three sub-keys and three values occupy indexes 0 to 2, so 3 is the first one past the end.
    // That must be reported as the end of the list even with this tiny buffer.
    EXPECT_EQ(RegEnumKeyExW(key.Get(), 3, name, &units, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValueW(key.Get(), 3, name, &units, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST(Registry, DeletingKeysAndTrees) {
    Key root;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Delete\\a\\b", &root), ERROR_SUCCESS);
    // A key that has sub-keys cannot be deleted this way. The chain has to go from the leaf up:
    // "a" is refused, "b" goes, and then "a" can go.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Test\\Delete\\a"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Test\\Delete\\a\\b"), ERROR_SUCCESS);
    // The open handle now names a deleted key.
    const BYTE one = 1;
    EXPECT_EQ(RegSetValueExW(root.Get(), u"v", 0, REG_BINARY, &one, 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Test\\Delete\\a"), ERROR_SUCCESS);

    Key tree;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Tree\\x\\y", &tree), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(tree.Get(), u"v", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
    Key top;
    // This opens the parent that creating "x\y" already made. Its own value "w" makes sure the
    // tree deletion has both sub-keys and values to clear.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Tree", &top), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(top.Get(), u"w", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
    // Without a sub-key path the key's contents go and the key stays.
    EXPECT_EQ(RegDeleteTreeW(top.Get(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(top.Get()).empty());
    EXPECT_TRUE(ValueNames(top.Get()).empty());
    // With a path the named key goes as well, so opening it fails afterwards, and so does deleting
    // it again.
    EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Test\\Tree"), ERROR_SUCCESS);
    Key gone;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Tree", 0, KEY_READ, gone.Put()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Test\\Tree"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, HandlesAndPaths) {
    Key key;
    // A leading backslash is refused, while a trailing one, as in the next call, is accepted.
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, u"\\Leading", &key), ERROR_BAD_PATHNAME);
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Test\\Handles\\", &key), ERROR_SUCCESS);
    HKEY copy = nullptr;
    // A null path opens the same key under a further handle. It is kept as a plain HKEY because
    // the test closes it twice by hand; a Key would close it once more.
    EXPECT_EQ(RegOpenKeyExW(key.Get(), nullptr, 0, KEY_READ, &copy), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(copy), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(copy), ERROR_INVALID_HANDLE);
    int not_a_key = 0;
    // An address that no open call ever returned must be answered with an error by closing and by
    // writing alike.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&not_a_key)), ERROR_INVALID_HANDLE);
    const BYTE one = 1;
    EXPECT_EQ(RegSetValueExW(reinterpret_cast<HKEY>(&not_a_key), u"v", 0, REG_BINARY, &one, 1),
              ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds without taking it away: the next call still reaches it,
    // and is refused because a root cannot be deleted.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);

    // The three roots are separate trees.
    Key other;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Test\\Handles", 0, KEY_READ, other.Put()),
              ERROR_FILE_NOT_FOUND);
}

// Two processes write the same database at once; every write of both arrives.
TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kCount = 300;
    // The arguments are key path, value prefix and count. Each writer waits for a byte on its
    // standard input before it writes.
    ChildProcess first(REGISTRY_WRITER, {"Test\\Shared", "first", std::to_string(kCount)});
    ChildProcess second(REGISTRY_WRITER, {"Test\\Shared", "second", std::to_string(kCount)});
    // Neither is released until both have started; otherwise the first could finish before the
    // second begins, and the writes would not overlap.
    ASSERT_TRUE(first.Started() && second.Started());
    ASSERT_TRUE(first.Release() && second.Release());
    // The writer exits with 0 only when each of its writes succeeded, so a write refused while the
    // other process was busy shows up here.
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);

    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Shared", 0, KEY_READ, key.Put()),
              ERROR_SUCCESS);
    for (const char* prefix : {"first", "second"}) {
        for (int i = 0; i < kCount; ++i) {
            // The names run from "first0" to "first299" and from "second0" to "second299", and
            // each value holds its own number.
            const std::u16string name = Utf8ToUtf16(prefix + std::to_string(i));
            DWORD value = 0;
            DWORD bytes = sizeof(value);
            ASSERT_EQ(RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&value), &bytes),
                      ERROR_SUCCESS)
                << prefix << i;
            EXPECT_EQ(value, static_cast<DWORD>(i));
        }
    }
    // The loop above proves that nothing is missing; the total of 600 proves that nothing was
    // added.
    EXPECT_EQ(ValueNames(key.Get()).size(), 2u * kCount);
}

// Without KRL_REGISTRY_DB the database lives under $XDG_DATA_HOME, else under
// $HOME/.local/share.
TEST(Registry, DefaultDatabaseLocation) {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/krl-registry-home-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    {
        // The location depends on the environment, so a child gets a changed one and this process
        // keeps its own. The new folder is empty, so the registry must also create the directories
        // above the database.
        ChildProcess child(REGISTRY_WRITER, {"Test\\Default", "v", "1"},
                           {{"XDG_DATA_HOME", folder + "/data"}}, {"KRL_REGISTRY_DB"});
        ASSERT_TRUE(child.Release());
        EXPECT_EQ(child.Wait(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/data/krl/registry.db"));
    {
        // XDG_DATA_HOME has to be taken away too, since it would win over HOME if the test run
        // itself had it set.
        ChildProcess child(REGISTRY_WRITER, {"Test\\Default", "v", "1"}, {{"HOME", folder}},
                           {"KRL_REGISTRY_DB", "XDG_DATA_HOME"});
        ASSERT_TRUE(child.Release());
        EXPECT_EQ(child.Wait(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/.local/share/krl/registry.db"));
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// The database and its journal are readable and writable by their owner only.
TEST(Registry, TheDatabaseIsOwnerOnly) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\OwnerOnly", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Writing a value first makes sure that both the database and its log exist when they are
    // examined.
    const DWORD value = 1;
    ASSERT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string path = TempRegistryEnvironment::DatabasePath();
    for (const std::string& file : {path, path + "-wal"}) {
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0) << file;
        // The mask drops the file type bits and keeps the permissions; 0600 is read and write for
        // the owner and nothing for group or others.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
}

}  // namespace
