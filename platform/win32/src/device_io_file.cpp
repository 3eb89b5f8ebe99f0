// Device handles and their requests.
#include "device_io_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace win32 {
namespace {

// OVERLAPPED::Internal of a completed operation: 0 for success, else the error above bit 31, so
// that no error code reads as STATUS_PENDING.
ULONG_PTR CompletedStatus(DWORD error) {
    // ERROR_NO_MORE_ITEMS is 259, the same number as STATUS_PENDING (0x103); stored here as
    // 0x100000103, it cannot be taken for a pending operation.
    return error == ERROR_SUCCESS ? 0 : (ULONG_PTR{1} << 32) | error;
}

}  // namespace

RequestImpl::RequestImpl(Params params, std::weak_ptr<DeviceFileObject> file)
    : params_(std::move(params)), file_(std::move(file)) {}

RequestImpl::~RequestImpl() {
    // The event is still set only if the request was never completed, since Complete takes it out
    // of params_.
    if (params_.event != nullptr) {
        CloseHandle(params_.event);
    }
}

bool RequestImpl::Complete(DWORD error, std::span<const BYTE> output) {
    HANDLE event = nullptr;
    {
        std::lock_guard lock(mutex_);
        // The first completion wins. A driver and a cancel may race here, and the loser must not
        // touch the caller's buffer or record, which the caller may reuse after completion.
        if (completed_) {
            return false;
        }
        DWORD transferred = 0;
        // A write reports its whole input or nothing. Other kinds copy what fits, whatever the
        // error: 20 bytes of output into a capacity of 16 transfer 16.
        if (params_.kind == IoKind::Write) {
            transferred = error == ERROR_SUCCESS ? static_cast<DWORD>(params_.input.size()) : 0;
        } else {
            transferred =
                static_cast<DWORD>(std::min<size_t>(output.size(), params_.outputCapacity));
            if (transferred != 0) {
                std::memcpy(params_.output, output.data(), transferred);
            }
        }
        if (params_.overlapped != nullptr) {
            std::atomic_ref(params_.overlapped->InternalHigh)
                .store(transferred, std::memory_order_relaxed);
            // The release store comes last, so a thread that reads Internal with acquire order and
            // sees completion also sees the count and the output bytes.
            std::atomic_ref(params_.overlapped->Internal)
                .store(CompletedStatus(error), std::memory_order_release);
        }
        event = std::exchange(params_.event, nullptr);
        if (event != nullptr) {
            SetEvent(event);
        }
        // The request holds its file weakly and may outlive it; then there is no handle left to
        // signal.
        if (auto file = file_.lock()) {
            file->SetSignalled(true);
        }
        error_ = error;
        transferred_ = transferred;
        completed_ = true;
    }
    completed_changed_.notify_all();
    if (event != nullptr) {
        CloseHandle(event);
    }
    return true;
}

bool RequestImpl::IsCompleted() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

void RequestImpl::Wait() {
    std::unique_lock lock(mutex_);
    completed_changed_.wait(lock, [this] { return completed_; });
}

DWORD RequestImpl::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

DWORD RequestImpl::Transferred() const {
    std::lock_guard lock(mutex_);
    return transferred_;
}

DeviceFileObject::DeviceFileObject(std::unique_ptr<DeviceFile> file, bool overlapped)
    : overlapped_(overlapped), file_(std::move(file)) {}

bool DeviceFileObject::Start(const std::shared_ptr<RequestImpl>& request) {
    // Held through Dispatch, so OnClose waits for this call, while other threads can still start
    // requests.
    std::shared_lock lock(file_mutex_);
    if (!file_) {
        return false;
    }
    // Reset before Dispatch: the driver may complete the request inside that call, and a later
    // reset would wipe out its signal.
    SetSignalled(false);
    {
        std::lock_guard pending_lock(pending_mutex_);
        // Completion does not remove a request from the list, so finished ones are dropped here
        // and in TakePending.
        std::erase_if(pending_, [](const auto& pending) { return pending->IsCompleted(); });
        pending_.push_back(request);
    }
    file_->Dispatch(request);
    return true;
}

std::vector<std::shared_ptr<RequestImpl>> DeviceFileObject::TakePending(
    const std::function<bool(const RequestImpl&)>& matches) {
    std::lock_guard lock(pending_mutex_);
    std::erase_if(pending_, [](const auto& pending) { return pending->IsCompleted(); });
    std::vector<std::shared_ptr<RequestImpl>> taken;
    std::erase_if(pending_, [&](const auto& pending) {
        if (!matches(*pending)) {
            return false;
        }
        taken.push_back(pending);
        return true;
    });
    return taken;
}

bool DeviceFileObject::Cancel(const std::function<bool(const RequestImpl&)>& matches) {
    bool cancelled = false;
    for (const auto& request : TakePending(matches)) {
        // Complete stands left of || so that it runs for each taken request, even after one has
        // succeeded. It returns false for a request the driver finished first.
        cancelled = request->Complete(ERROR_OPERATION_ABORTED, {}) || cancelled;
    }
    return cancelled;
}

// The issuer is the thread that constructed the request, as issuer_ is set there and not in Start.
void DeviceFileObject::CancelFrom(std::thread::id issuer) {
    Cancel([issuer](const RequestImpl& request) { return request.Issuer() == issuer; });
}

bool DeviceFileObject::CancelOverlapped(const OVERLAPPED* overlapped) {
    return Cancel([overlapped](const RequestImpl& request) {
        return overlapped == nullptr || request.Overlapped() == overlapped;
    });
}

bool DeviceFileObject::IsSignalled() const {
    return signalled_;
}

void DeviceFileObject::SetSignalled(bool signalled) {
    SignalLock lock;
    // Only the change from unsignalled to signalled wakes waiters.
    if (signalled && !signalled_) {
        lock.Wake(*this);
    }
    signalled_ = signalled;
}

void DeviceFileObject::OnClose() {
    std::unique_lock lock(file_mutex_);
    // Cancel does not take file_mutex_, so it can run under the exclusive lock.
    Cancel([](const RequestImpl&) { return true; });
    file_.reset();
}

}  // namespace win32
