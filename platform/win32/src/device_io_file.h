// Device handles and their requests: the kernel objects behind the device I/O calls.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "win32/device_io_driver.h"
#include "win32/kernel_object.h"

namespace win32 {

class DeviceFileObject;

// One request as the device I/O calls issue it. Completion writes the caller's buffer and
// OVERLAPPED record, sets the record's event and signals the device handle, all before a
// synchronous caller wakes.
class RequestImpl final : public IoRequest {
public:
    struct Params {
        IoKind kind = IoKind::Read;
        DWORD controlCode = 0;
        std::vector<BYTE> input;
        BYTE* output = nullptr;
        DWORD outputCapacity = 0;
        OVERLAPPED* overlapped = nullptr;
        HANDLE event = nullptr;  // a duplicate of the record's event, owned by the request
    };
    RequestImpl(Params params, std::weak_ptr<DeviceFileObject> file);
    ~RequestImpl() override;

    IoKind Kind() const override { return params_.kind; }
    DWORD ControlCode() const override { return params_.controlCode; }
    std::span<const BYTE> Input() const override { return params_.input; }
    DWORD OutputCapacity() const override { return params_.outputCapacity; }
    bool Complete(DWORD error, std::span<const BYTE> output) override;
    bool IsCompleted() const override;

    std::thread::id Issuer() const { return issuer_; }
    const OVERLAPPED* Overlapped() const { return params_.overlapped; }
    // Waits for completion.
    void Wait();
    // The outcome; valid once completed.
    DWORD Error() const;
    DWORD Transferred() const;

private:
    Params params_;
    const std::weak_ptr<DeviceFileObject> file_;
    const std::thread::id issuer_ = std::this_thread::get_id();

    mutable std::mutex mutex_;
    std::condition_variable completed_changed_;
    bool completed_ = false;  // guarded by mutex_
    DWORD error_ = 0;         // guarded by mutex_
    DWORD transferred_ = 0;   // guarded by mutex_
};

// The object of a device handle: the driver's file and the requests pending on it.
class DeviceFileObject final : public KernelObject,
                               public std::enable_shared_from_this<DeviceFileObject> {
public:
    DeviceFileObject(std::unique_ptr<DeviceFile> file, bool overlapped);

    bool overlapped() const { return overlapped_; }

    // Hands a request to the driver; false, with nothing started, once the handle is closed.
    bool Start(const std::shared_ptr<RequestImpl>& request);
    // Completes the pending requests that `issuer` started with ERROR_OPERATION_ABORTED.
    void CancelFrom(std::thread::id issuer);
    // Completes the pending requests of `overlapped` (every pending one for null) with
    // ERROR_OPERATION_ABORTED; false when there was none.
    bool CancelOverlapped(const OVERLAPPED* overlapped);

    bool IsSignalled() const override;
    void OnClose() override;
    void SetSignalled(bool signalled);

private:
    // Removes completed requests and takes the pending ones that `matches` accepts.
    std::vector<std::shared_ptr<RequestImpl>> TakePending(
        const std::function<bool(const RequestImpl&)>& matches);
    // Completes the pending requests that `matches` accepts with ERROR_OPERATION_ABORTED; false
    // when there was none.
    bool Cancel(const std::function<bool(const RequestImpl&)>& matches);

    const bool overlapped_;
    // Dispatches hold it shared; the last close takes it exclusively, so the driver's file is
    // destroyed only when no dispatch runs and gets none after.
    std::shared_mutex file_mutex_;
    std::unique_ptr<DeviceFile> file_;  // guarded by file_mutex_

    std::mutex pending_mutex_;
    std::vector<std::shared_ptr<RequestImpl>> pending_;  // guarded by pending_mutex_
    bool signalled_ = false;                             // guarded by the signal lock
};

// Opens a device through the registered providers (and the on-demand driver library).
std::unique_ptr<DeviceFile> OpenDeviceFile(DeviceNamespace space, std::u16string_view name,
                                           DWORD& error);

}  // namespace win32
