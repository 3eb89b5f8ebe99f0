// The process's message queue: posted and cross-thread sent messages, timers, quit, dispatch.
//
// Posted messages and sent messages from other threads sit under queue_mutex_; any thread may add
// to them, the user-interface thread takes them. Timers live on the user-interface thread only
// and run on the back end's clock; like Windows, WM_TIMER is made only when no posted message
// waits, and a late timer fires once.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "win32/errors.h"
#include "win32/thread.h"
#include "window/cwnd.h"
#include "window/user.h"
#include "window_internal.h"

namespace krlwin {
namespace {

// Carries messages from callers to window procedures through one MessageQueue. A send on the
// window's own thread goes straight to CallWindow; a send from another thread queues a pointer to
// a SentMessage and sleeps until HandleSent has filled in the result. GetMessageW repeats Take and
// Wait until something arrives, and Take looks at sent messages, posted messages, quit and timers
// in that order. DispatchMessageW then passes the message to a timer procedure or to CallWindow.
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT result = 0;
    // Set after result and under the queue's mutex, so a sender that sees it true can read the
    // result.
    bool done = false;
};

// Window and id together identify a timer. The due time is an absolute reading of the back end's
// clock.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT interval;
    uint64_t due;
    TIMERPROC procedure;
};

class MessageQueue {
public:
    // Never destroyed: the window directory's thread may post until the process is gone.
    static MessageQueue& Instance() {
        static auto* queue = new MessageQueue;
        return *queue;
    }

    void Post(const MSG& message) {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(message);
        }
        // Wake comes after the message is stored and the lock is released, so the woken thread can
        // find the message and take the mutex.
        KrlWindowBackend().Wake();
    }

    void Quit(int code) {
        {
            std::lock_guard lock(mutex_);
            // Quit is a flag and not a queued message, so posted messages go first: post A, quit,
            // post B is taken as A, B, WM_QUIT. A second call before that replaces the exit code.
            quit_ = true;
            quit_code_ = code;
        }
        KrlWindowBackend().Wake();
    }

    LRESULT SendFromOtherThread(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // Lives on this stack while the queue holds its address, so the function must not return
        // before done is set. The wait has no time limit; the caller must not hold a lock that the
        // window's handler needs.
        SentMessage sent{window, message, wparam, lparam};
        std::unique_lock lock(mutex_);
        sent_.push_back(&sent);
        lock.unlock();
        KrlWindowBackend().Wake();
        lock.lock();
        // The predicate covers a message handled before the lock was taken again, and a
        // notification meant for another sender, since all senders share one condition variable.
        done_.wait(lock, [&] { return sent.done; });
        return sent.result;
    }

    // User-interface thread: handles every message sent from other threads.
    void HandleSent() {
        for (;;) {
            std::unique_lock lock(mutex_);
            if (sent_.empty()) {
                return;
            }
            SentMessage* sent = sent_.front();
            sent_.pop_front();
            // The handler runs unlocked because it may itself post, send or take messages. The
            // entry is already off the queue, so a nested call does not handle it twice.
            lock.unlock();
            // The window may have been destroyed since the send; its sender still gets an answer,
            // 0, and is released.
            LRESULT result = IsWindow(sent->window) ? CallWindow(sent->window, sent->message,
                                                                 sent->wparam, sent->lparam)
                                                    : 0;
            lock.lock();
            sent->result = result;
            // Once the lock is released the sender may return and its SentMessage is gone, so
            // nothing may touch it after this iteration.
            sent->done = true;
            done_.notify_all();
        }
    }

    // The next message without waiting (the user-interface thread).
    bool Take(MSG* message, HWND filter, bool remove) {
        // Runs before the lock is taken, because HandleSent locks the same mutex. Messages its
        // handlers post can be found by the search below.
        HandleSent();
        {
            std::lock_guard lock(mutex_);
            for (auto it = posted_.begin(); it != posted_.end(); ++it) {
                // The filter matches that exact window; skipped messages keep their place in the
                // queue.
                if (filter == nullptr || it->hwnd == filter) {
                    *message = *it;
                    if (remove) {
                        posted_.erase(it);
                    }
                    return true;
                }
            }
            // Quit ignores the filter and is reported once when removed; a peek without removal
            // leaves it set.
            if (quit_) {
                *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quit_code_), 0, 0, {}};
                if (remove) {
                    quit_ = false;
                }
                return true;
            }
        }
        return TakeTimer(message, filter, remove);
    }

    // Does not look at the queue again, so a message added after a failed Take is noticed only
    // through its Wake call. With no timers there is no deadline to pass.
    void Wait() { KrlWindowBackend().WaitForWork(NextDue()); }

    UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure) {
        uint64_t due = KrlWindowBackend().Now() + interval;
        for (Timer& timer : timers_) {
            // Setting an existing timer restarts it: at time 1000 with interval 250 it is next due
            // at 1250, whatever was left of the old interval.
            if (timer.window == window && timer.id == id) {
                timer.interval = interval;
                timer.due = due;
                timer.procedure = procedure;
                return id;
            }
        }
        if (window == nullptr && id == 0) {
            // The counter is raised before use, so the first generated id is 0x8000.
            id = ++next_free_id_;
        }
        timers_.push_back({window, id, interval, due, procedure});
        return id;
    }

    bool KillTimer(HWND window, UINT_PTR id) {
        return std::erase_if(timers_,
                             [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
    }

    // Sent messages stay queued because their senders are waiting; HandleSent answers them with 0
    // once the window is gone.
    void Forget(HWND window) {
        std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
        std::lock_guard lock(mutex_);
        std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == window; });
    }

private:
    std::optional<uint64_t> NextDue() const {
        std::optional<uint64_t> next;
        for (const Timer& timer : timers_) {
            if (!next || timer.due < *next) {
                next = timer.due;
            }
        }
        return next;
    }

    bool TakeTimer(MSG* message, HWND filter, bool remove) {
        uint64_t now = KrlWindowBackend().Now();
        for (Timer& timer : timers_) {
            // Takes the first due timer in list order, not the one that has been due longest.
            if (timer.due <= now && (filter == nullptr || timer.window == filter)) {
                *message = MSG{timer.window,
                               WM_TIMER,
                               timer.id,
                               reinterpret_cast<LPARAM>(timer.procedure),
                               static_cast<DWORD>(now),
                               {}};
                if (remove) {
                    // Counts from now and not from the old due time: interval 100, due at 1000 and
                    // taken at 1350 gives 1450, and the missed ticks are dropped.
                    timer.due = now + timer.interval;
                }
                return true;
            }
        }
        return false;
    }

    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<MSG> posted_;          // guarded by mutex_
    std::deque<SentMessage*> sent_;   // guarded by mutex_
    bool quit_ = false;               // guarded by mutex_
    int quit_code_ = 0;               // guarded by mutex_
    std::vector<Timer> timers_;       // user-interface thread only
    UINT_PTR next_free_id_ = 0x7FFF;  // user-interface thread only
};

// Points at the MSG on the stack of the innermost CallWindow of this thread, and is null outside
// such a call.
thread_local const MSG* current_message = nullptr;

}  // namespace

void PostLocal(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MessageQueue::Instance().Post(MSG{window, message, wparam, lparam, 0, {}});
}

void ForgetWindowMessages(HWND window) {
    MessageQueue::Instance().Forget(window);
}

LRESULT CallWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        return 0;
    }
    MSG current{window, message, wparam, lparam, 0, {}};
    // Handlers may send further messages; restoring the previous pointer lets the outer handler
    // see its own message again after a nested call. The record is not used after the call, since
    // the handler may destroy the window.
    const MSG* previous = current_message;
    current_message = &current;
    CWnd* object = record->object;
    LRESULT result = object != nullptr ? object->WindowProc(message, wparam, lparam)
                                       : DefWindowProcW(window, message, wparam, lparam);
    current_message = previous;
    return result;
}

}  // namespace krlwin

const MSG* GetCurrentMessage() {
    return krlwin::current_message;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window == HWND_BROADCAST) {
        for (HWND top : KrlTopLevelWindows()) {
            // Going through SendMessageW again gives each window its own thread check.
            SendMessageW(top, message, wparam, lparam);
        }
        return 0;
    }
    KrlWindowRecord* record = KrlFindWindowRecord(window);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (record->thread != GetCurrentThreadId()) {
        return krlwin::MessageQueue::Instance().SendFromOtherThread(window, message, wparam,
                                                                    lparam);
    }
    return krlwin::CallWindow(window, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) {
    krlwin::MessageQueue::Instance().Quit(exit_code);
}

BOOL PeekMessageW(MSG* message, HWND window, UINT /*first*/, UINT /*last*/, UINT remove) {
    return krlwin::MessageQueue::Instance().Take(message, window, remove == PM_REMOVE) ? TRUE
                                                                                       : FALSE;
}

BOOL GetMessageW(MSG* message, HWND window, UINT /*first*/, UINT /*last*/) {
    auto& queue = krlwin::MessageQueue::Instance();
    // Sent messages are handled inside Take without making it return true, so the loop goes on
    // waiting after them.
    while (!queue.Take(message, window, true)) {
        queue.Wait();
    }
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    krlwin::MessageQueue::Instance().Wait();
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message) {
    // TakeTimer put the procedure in lParam. It is called directly, so GetCurrentMessage does not
    // report this WM_TIMER.
    if (message->message == WM_TIMER && message->lParam != 0) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam,
                                                     message->time);
        return 0;
    }
    return krlwin::CallWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
    // A null window is allowed and makes a timer that belongs to no window.
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return krlwin::MessageQueue::Instance().SetTimer(window, id, milliseconds, procedure);
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    return krlwin::MessageQueue::Instance().KillTimer(window, id) ? TRUE : FALSE;
}
