// The process's connection to the registry database, and the statements the Reg* functions run
// on it. One connection per process, opened on first use; a mutex serialises the process's
// threads, SQLite's locks (write-ahead log, busy timeout) serialise processes.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "win32/errors.h"
#include "win32/types.h"

using RegistryKeyId = int64_t;

struct RegistryValue {
    std::string name;  // UTF-8, as created
    DWORD type;
    std::vector<BYTE> data;
};

// One prepared statement with bound parameters; finalised on destruction.
class RegistryStatement {
public:
    RegistryStatement(sqlite3* db, const char* sql);
    ~RegistryStatement();
    RegistryStatement(const RegistryStatement&) = delete;
    RegistryStatement& operator=(const RegistryStatement&) = delete;

    RegistryStatement& Bind(int index, int64_t value);
    RegistryStatement& Bind(int index, std::string_view text);
    RegistryStatement& BindBlob(int index, const BYTE* data, size_t bytes);
    // Steps once: true for a row, false when done. A failure throws RegistryError.
    bool Step();
    // Steps to the end (statements without rows).
    void Run();
    int64_t ColumnInt(int column);
    std::string ColumnText(int column);
    std::vector<BYTE> ColumnBlob(int column);

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// A failure of the database, carrying the registry error code it maps to.
struct RegistryError {
    LONG code;
};

class RegistryDatabase {
public:
    static constexpr RegistryKeyId kClassesRoot = 1;
    static constexpr RegistryKeyId kCurrentUser = 2;
    static constexpr RegistryKeyId kLocalMachine = 3;

    // The process's database, opened on first use; throws RegistryError when it cannot be opened.
    static RegistryDatabase& Instance();

    // Runs `work` as one transaction under the process's lock: IMMEDIATE (write lock taken at
    // once, so concurrent writers wait on the busy timeout instead of failing) for writes,
    // DEFERRED for reads. A RegistryError thrown inside rolls back and is answered as its code
    // (running out of memory as ERROR_OUTOFMEMORY).
    // Inside a transaction of the same thread, `work` runs in a savepoint of it instead: its
    // failure undoes its own changes only, and everything commits with the outer transaction.
    template <class Work>
    LONG Transaction(bool write, Work&& work) {
        if (owner_.load() == std::this_thread::get_id())
            return Nested(std::forward<Work>(work));
        std::lock_guard lock(mutex_);
        const OwnerScope owner(owner_);
        return Guarded(
            [&] {
                Begin(write);
                const LONG result = work();
                if (result == 0) {
                    Commit();
                } else {
                    Rollback();
                }
                return result;
            },
            [this] { Rollback(); });
    }

    // Statements for use inside Transaction.
    bool KeyExists(RegistryKeyId key);
    std::optional<RegistryKeyId> FindChild(RegistryKeyId parent, std::u16string_view name);
    RegistryKeyId CreateChild(RegistryKeyId parent, std::u16string_view name);
    bool HasChildren(RegistryKeyId key);
    // Children in case-insensitive name order; the index-th one's name.
    std::optional<std::string> ChildName(RegistryKeyId key, DWORD index);
    // Deletes `key`, its values and everything below it.
    void DeleteTree(RegistryKeyId key);
    // Deletes the values and subtrees below `key`, which stays.
    void DeleteContents(RegistryKeyId key);

    std::optional<RegistryValue> FindValue(RegistryKeyId key, std::u16string_view name);
    std::optional<RegistryValue> ValueAt(RegistryKeyId key, DWORD index);
    void SetValue(RegistryKeyId key, std::u16string_view name, DWORD type, const BYTE* data,
                  DWORD bytes);
    bool DeleteValue(RegistryKeyId key, std::u16string_view name);

private:
    // Marks the calling thread as the one whose transaction is open.
    class OwnerScope {
    public:
        explicit OwnerScope(std::atomic<std::thread::id>& owner) : owner_(owner) {
            owner_.store(std::this_thread::get_id());
        }
        ~OwnerScope() { owner_.store(std::thread::id()); }
        OwnerScope(const OwnerScope&) = delete;
        OwnerScope& operator=(const OwnerScope&) = delete;

    private:
        std::atomic<std::thread::id>& owner_;
    };

    template <class Work>
    LONG Nested(Work&& work) {
        return Guarded(
            [&] {
                Execute("SAVEPOINT nested");
                const LONG result = work();
                if (result != 0)
                    Execute("ROLLBACK TO nested");
                Execute("RELEASE nested");
                return result;
            },
            [this] { RollbackNested(); });
    }

    // Runs `body`; a RegistryError thrown inside runs `undo` and is answered as its code (running
    // out of memory as ERROR_OUTOFMEMORY).
    template <class Body, class Undo>
    static LONG Guarded(Body&& body, Undo&& undo) {
        try {
            return body();
        } catch (const RegistryError& error) {
            undo();
            return error.code;
        } catch (const std::bad_alloc&) {
            undo();
            return ERROR_OUTOFMEMORY;
        }
    }

    explicit RegistryDatabase(const std::string& path);
    ~RegistryDatabase();

    void EnterWalMode();
    void Execute(const char* sql);
    void Begin(bool write);
    void Commit();
    void Rollback();
    void RollbackNested();

    std::mutex mutex_;                    // one transaction of this process at a time
    std::atomic<std::thread::id> owner_;  // the thread whose transaction is open
    sqlite3* db_ = nullptr;
};
