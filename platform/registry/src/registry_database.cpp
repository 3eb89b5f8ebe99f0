/*
 * Keeps a tree of registry keys and their values in one SQLite file and turns SQLite failures into
 * registry error codes. The shared instance picks a path, creates the file, switches it to
 * write-ahead logging and installs the schema before any other call can use it. Lookups and
 * changes then go through short-lived statements that copy text and blobs in and out. Names are
 * matched by their folded form but returned as first written. Failures travel as RegistryError,
 * which the header's transaction wrapper turns into a rollback and a return code.
 */
#include "registry_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "name_fold.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace {

constexpr int kBusyTimeoutMs = 30000;

// Runs at every open, so each statement must tolerate its result being there already. The ids 1 to
// 3 must match the root constants in the header, and parent 0 is no row's id. UNIQUE on the folded
// name stops two siblings, or two values of one key, from folding alike. AUTOINCREMENT never
// reuses the id of a deleted key, so a stale id cannot come to mean a newer key.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, fold));
INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES
    (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),
    (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),
    (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE');
)sql";

// All keys at or below ?1.
#define KRL_SUBTREE                                       \
    "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION ALL " \
    "SELECT keys.id FROM keys JOIN subtree ON keys.parent = subtree.id) "

// The registry error of the database's last failure: busy, not writable, not openable, an I/O
// error, or else a file that is not a sound registry.
void Fail(sqlite3* db) {
    // The low byte is the primary code even if an extended one is reported: 266 (0x10A) becomes
    // 10, SQLITE_IOERR. Call this before any other use of `db`, which would replace the stored
    // error.
    switch (sqlite3_errcode(db) & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw RegistryError{static_cast<LONG>(ERROR_CANTWRITE)};
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw RegistryError{static_cast<LONG>(ERROR_ACCESS_DENIED)};
    case SQLITE_CANTOPEN:
        throw RegistryError{static_cast<LONG>(ERROR_CANTOPEN)};
    case SQLITE_IOERR:
        throw RegistryError{static_cast<LONG>(ERROR_CANTREAD)};
    default:
        throw RegistryError{static_cast<LONG>(ERROR_REGISTRY_CORRUPT)};
    }
}

// mkdir -p of the folders of `path`.
void CreateParentFolders(const std::string& path) {
    // Starting at 1 skips the leading slash: "/a/b/c.db" creates "/a" and "/a/b", and the file
    // name itself is never made a folder.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            throw RegistryError{static_cast<LONG>(ERROR_CANTOPEN)};
        }
    }
}

std::string DatabasePath() {
    if (const char* path = std::getenv("KRL_REGISTRY_DB"); path && *path)
        return path;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        return std::string(data) + "/krl/registry.db";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/krl/registry.db";
    }
    throw RegistryError{static_cast<LONG>(ERROR_CANTOPEN)};
}

}  // namespace

RegistryStatement::RegistryStatement(sqlite3* db, const char* sql) : db_(db) {
    // When this throws, the destructor does not run, but a failed prepare leaves a null statement,
    // so nothing leaks.
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
        Fail(db);
}

RegistryStatement::~RegistryStatement() {
    sqlite3_finalize(statement_);
}

RegistryStatement& RegistryStatement::Bind(int index, int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK)
        Fail(db_);
    return *this;
}

RegistryStatement& RegistryStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, because callers pass temporaries that can be
    // gone before the statement is stepped.
    if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail(db_);
    }
    return *this;
}

RegistryStatement& RegistryStatement::BindBlob(int index, const BYTE* data, size_t bytes) {
    // A zero-length blob still binds as a blob, not as NULL.
    static const BYTE kNone = 0;
    if (sqlite3_bind_blob(statement_, index, data ? data : &kNone, static_cast<int>(bytes),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail(db_);
    }
    return *this;
}

bool RegistryStatement::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    Fail(db_);
    return false;
}

void RegistryStatement::Run() {
    while (Step()) {
    }
}

int64_t RegistryStatement::ColumnInt(int column) {
    return sqlite3_column_int64(statement_, column);
}

std::string RegistryStatement::ColumnText(int column) {
    // The text is fetched before its length, since fetching may convert the column and change the
    // byte count. SQLite's pointer dies with the next step or finalise, so the result is a copy.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string(text, sqlite3_column_bytes(statement_, column)) : std::string();
}

std::vector<BYTE> RegistryStatement::ColumnBlob(int column) {
    const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(statement_, column));
    const int bytes = sqlite3_column_bytes(statement_, column);
    return data ? std::vector<BYTE>(data, data + bytes) : std::vector<BYTE>();
}

// If the constructor throws, the static stays uninitialised and the next call tries to open the
// database again.
RegistryDatabase& RegistryDatabase::Instance() {
    static RegistryDatabase database(DatabasePath());
    return database;
}

RegistryDatabase::RegistryDatabase(const std::string& path) {
    CreateParentFolders(path);
    // The registry holds secrets (stored profiles with their keys): a new database is readable by
    // its owner only, and SQLite gives its journal files the database's mode.
    const int created = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created >= 0) {
        close(created);
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle that has to be closed; closing null does
        // nothing.
        sqlite3_close(db_);
        throw RegistryError{static_cast<LONG>(ERROR_CANTOPEN)};
    }
    // The destructor does not run for a constructor that throws, so the handle is closed in the
    // catch block.
    try {
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        EnterWalMode();
        // Taking the write lock first makes a second process wait until the schema is complete,
        // then find everything in place.
        Begin(true);
        Execute(kSchema);
        Commit();
    } catch (const RegistryError&) {
        sqlite3_close(db_);
        throw;
    }
}

RegistryDatabase::~RegistryDatabase() {
    sqlite3_close(db_);
}

// Switching the journal mode needs the database to itself and does not wait in the busy handler,
// so two processes opening a new database at once retry it until the busy timeout has passed.
void RegistryDatabase::EnterWalMode() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        const int code = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK)
            return;
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() > deadline) {
            Fail(db_);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void RegistryDatabase::Execute(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(db_);
}

void RegistryDatabase::Begin(bool write) {
    Execute(write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

void RegistryDatabase::Commit() {
    Execute("COMMIT");
}

void RegistryDatabase::Rollback() {
    // There may be no open transaction, because BEGIN failed or SQLite already rolled back after
    // an error. The result is ignored so that the caller reports the original failure.
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void RegistryDatabase::RollbackNested() {
    if (!sqlite3_get_autocommit(db_)) {
        // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE then removes it.
        sqlite3_exec(db_, "ROLLBACK TO nested", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "RELEASE nested", nullptr, nullptr, nullptr);
    }
}

bool RegistryDatabase::KeyExists(RegistryKeyId key) {
    RegistryStatement statement(db_, "SELECT 1 FROM keys WHERE id = ?1");
    return statement.Bind(1, key).Step();
}

std::optional<RegistryKeyId> RegistryDatabase::FindChild(RegistryKeyId parent,
                                                         std::u16string_view name) {
    RegistryStatement statement(db_, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    if (!statement.Bind(1, parent).Bind(2, FoldRegistryName(name)).Step())
        return std::nullopt;
    return statement.ColumnInt(0);
}

RegistryKeyId RegistryDatabase::CreateChild(RegistryKeyId parent, std::u16string_view name) {
    RegistryStatement statement(db_, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
    // A sibling that folds alike violates UNIQUE and ends as ERROR_REGISTRY_CORRUPT, so look it up
    // with FindChild first, in the same transaction.
    statement.Bind(1, parent).Bind(2, Utf16ToUtf8(name)).Bind(3, FoldRegistryName(name)).Run();
    // The id column is the rowid. The value is per connection, so the transaction's lock keeps
    // another thread's insert from slipping in between.
    return sqlite3_last_insert_rowid(db_);
}

bool RegistryDatabase::HasChildren(RegistryKeyId key) {
    RegistryStatement statement(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    return statement.Bind(1, key).Step();
}

// Indexes start at 0 and nullopt marks the end. Deleting the child at index 0 moves the next one
// to 0, so positions hold only while the children stay unchanged.
std::optional<std::string> RegistryDatabase::ChildName(RegistryKeyId key, DWORD index) {
    RegistryStatement statement(
        db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    if (!statement.Bind(1, key).Bind(2, index).Step())
        return std::nullopt;
    return statement.ColumnText(0);
}

void RegistryDatabase::DeleteTree(RegistryKeyId key) {
    // Values must go first, because the subtree is found through the key rows. With those gone,
    // the query would yield only `key` itself and leave the values of deeper keys behind.
    RegistryStatement values(db_, KRL_SUBTREE "DELETE FROM vals WHERE key IN subtree");
    values.Bind(1, key).Run();
    RegistryStatement keys(db_, KRL_SUBTREE "DELETE FROM keys WHERE id IN subtree");
    keys.Bind(1, key).Run();
}

void RegistryDatabase::DeleteContents(RegistryKeyId key) {
    std::vector<RegistryKeyId> children;
    RegistryStatement statement(db_, "SELECT id FROM keys WHERE parent = ?1");
    statement.Bind(1, key);
    // The ids are collected before anything is deleted, so the query is not walking rows that
    // DeleteTree removes.
    while (statement.Step())
        children.push_back(statement.ColumnInt(0));
    for (RegistryKeyId child : children)
        DeleteTree(child);
    RegistryStatement values(db_, "DELETE FROM vals WHERE key = ?1");
    values.Bind(1, key).Run();
}

std::optional<RegistryValue> RegistryDatabase::FindValue(RegistryKeyId key,
                                                         std::u16string_view name) {
    RegistryStatement statement(db_,
                                "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
    if (!statement.Bind(1, key).Bind(2, FoldRegistryName(name)).Step())
        return std::nullopt;
    return RegistryValue{statement.ColumnText(0), static_cast<DWORD>(statement.ColumnInt(1)),
                         statement.ColumnBlob(2)};
}

// Ordered by row id, thus by creation, unlike ChildName: overwriting a value does not move it, and
// a new one goes last.
std::optional<RegistryValue> RegistryDatabase::ValueAt(RegistryKeyId key, DWORD index) {
    RegistryStatement statement(
        db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    if (!statement.Bind(1, key).Bind(2, index).Step())
        return std::nullopt;
    return RegistryValue{statement.ColumnText(0), static_cast<DWORD>(statement.ColumnInt(1)),
                         statement.ColumnBlob(2)};
}

void RegistryDatabase::SetValue(RegistryKeyId key, std::u16string_view name, DWORD type,
                                const BYTE* data, DWORD bytes) {
    // An existing value keeps its row (its place in the enumeration order) and its name's case.
    RegistryStatement statement(db_,
                                "INSERT INTO vals(key, name, fold, type, data) "
                                "VALUES(?1, ?2, ?3, ?4, ?5) "
                                "ON CONFLICT(key, fold) DO UPDATE SET "
                                "type = excluded.type, data = excluded.data");
    // If "Path" exists and "PATH" folds to the same text, the row keeps the name "Path" and takes
    // the new type and data.
    statement.Bind(1, key).Bind(2, Utf16ToUtf8(name)).Bind(3, FoldRegistryName(name)).Bind(4, type);
    statement.BindBlob(5, data, bytes).Run();
}

bool RegistryDatabase::DeleteValue(RegistryKeyId key, std::u16string_view name) {
    RegistryStatement statement(db_, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    statement.Bind(1, key).Bind(2, FoldRegistryName(name)).Run();
    // UNIQUE allows at most one match, so the count is 1, or 0 when there was no such value.
    return sqlite3_changes(db_) > 0;
}
