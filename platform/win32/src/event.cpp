// Manual- and auto-reset events, unnamed or named.
//
// A name is shared by the processes of one user: each process that holds a handle to a named
// event holds a shared flock on the name's file in the user's runtime directory ("events"), so
// the name exists exactly as long as some process holds a handle, and a killed holder's lock goes
// with it. Creating and opening decide under an exclusive lock on the directory's guard file.
// The signal state stays inside each process: the package's named events mark that an instance
// runs and are never signalled across processes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "win32/errors.h"
#include "win32/file_descriptor.h"
#include "win32/kernel_object.h"
#include "win32/runtime_dir.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace win32 {
namespace {

class EventObject final : public KernelObject {
public:
    EventObject(bool manual_reset, bool signalled, std::u16string name, KrlFileDescriptor name_lock)
        : manual_reset_(manual_reset),
          signalled_(signalled),
          name_(std::move(name)),
          name_lock_(std::move(name_lock)) {}

    bool IsSignalled() const override { return signalled_; }

    void OnWaitSatisfied() override {
        if (!manual_reset_) {
            signalled_ = false;
        }
    }

    void OnClose() override;

    void Set(bool signalled) {
        SignalLock lock;
        if (signalled && !signalled_) {
            lock.Wake(*this);
        }
        signalled_ = signalled;
    }

private:
    const bool manual_reset_;
    bool signalled_;               // guarded by the signal lock
    const std::u16string name_;    // empty for an unnamed event
    KrlFileDescriptor name_lock_;  // holds the shared lock on the name's file
};

// The named events of this process, by name.
class NamedEvents {
public:
    static NamedEvents& Instance() {
        static NamedEvents instance;
        return instance;
    }

    // A handle to the event of `name`: this process's own, another process's (a new object that
    // shares the name), or, when `create` is set and no process holds the name, a new one.
    HANDLE Acquire(const std::u16string& name, bool create, bool manual_reset, bool signalled) {
        std::lock_guard lock(mutex_);
        if (auto it = events_.find(name); it != events_.end()) {
            if (auto object = it->second.lock()) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return InsertObject(object);
            }
        }
        std::string directory = KrlUserRuntimeDirectory("events");
        if (directory.empty()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        KrlFileDescriptor guard(
            open((directory + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (guard.get() < 0 || flock(guard.get(), LOCK_EX) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        std::string path = directory + "/" + FileNameOf(name);
        KrlFileDescriptor name_lock(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (name_lock.get() < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        bool held_elsewhere = flock(name_lock.get(), LOCK_EX | LOCK_NB) != 0;
        if (!held_elsewhere && !create) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        // Under the guard nobody else decides, so the conversion need not be atomic.
        if (flock(name_lock.get(), LOCK_SH) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        auto object =
            std::make_shared<EventObject>(manual_reset, signalled, name, std::move(name_lock));
        events_[name] = object;
        SetLastError(held_elsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return InsertObject(object);
    }

    void Forget(const std::u16string& name) {
        std::lock_guard lock(mutex_);
        auto it = events_.find(name);
        if (it != events_.end() && it->second.expired()) {
            events_.erase(it);
        }
    }

private:
    // The name's UTF-8 bytes in hex: any name, with no path syntax.
    static std::string FileNameOf(const std::u16string& name) {
        static const char digits[] = "0123456789abcdef";
        std::string file;
        for (unsigned char byte : Utf16ToUtf8(name)) {
            file += digits[byte >> 4];
            file += digits[byte & 0x0F];
        }
        return file;
    }

    std::mutex mutex_;
    std::map<std::u16string, std::weak_ptr<EventObject>> events_;  // guarded by mutex_
};

void EventObject::OnClose() {
    if (!name_.empty()) {
        name_lock_ = KrlFileDescriptor();
        NamedEvents::Instance().Forget(name_);
    }
}

BOOL SetSignal(HANDLE event, bool signalled) {
    auto object = LookupObject<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Set(signalled);
    return TRUE;
}

bool ValidName(LPCWSTR name) {
    size_t length = wcslen16(name);
    return length > 0 && length < MAX_PATH;
}

}  // namespace
}  // namespace win32

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES /*attributes*/, BOOL manual_reset, BOOL initial_state,
                    LPCWSTR name) {
    if (name == nullptr) {
        SetLastError(ERROR_SUCCESS);
        return win32::InsertObject(std::make_shared<win32::EventObject>(
            manual_reset != FALSE, initial_state != FALSE, std::u16string(), KrlFileDescriptor()));
    }
    if (!win32::ValidName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    return win32::NamedEvents::Instance().Acquire(name, true, manual_reset != FALSE,
                                                  initial_state != FALSE);
}

HANDLE OpenEventW(DWORD /*desired_access*/, BOOL /*inherit_handle*/, LPCWSTR name) {
    if (name == nullptr || !win32::ValidName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE handle = win32::NamedEvents::Instance().Acquire(name, false, false, false);
    if (handle != nullptr) {
        SetLastError(ERROR_SUCCESS);
    }
    return handle;
}

BOOL SetEvent(HANDLE event) {
    return win32::SetSignal(event, true);
}

BOOL ResetEvent(HANDLE event) {
    return win32::SetSignal(event, false);
}
