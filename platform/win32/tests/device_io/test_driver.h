// A driver for the device I/O tests: devices registered by name and namespace; every request made
// on them is queued for the test, which completes it when and how it wants.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "win32/device_io_driver.h"
#include "win32/errors.h"

namespace win32::testing {

class TestDriver : public DeviceProvider {
public:
    TestDriver() { AddDeviceProvider(this); }
    ~TestDriver() override { RemoveDeviceProvider(this); }

    // A device that opens with `error` (ERROR_SUCCESS: opens).
    void AddDevice(DeviceNamespace space, std::u16string name, DWORD error = ERROR_SUCCESS) {
        std::lock_guard lock(mutex_);
        devices_[{space, std::move(name)}] = error;
    }

    std::unique_ptr<DeviceFile> OpenDevice(DeviceNamespace space, std::u16string_view name,
                                           DWORD& error) override {
        std::lock_guard lock(mutex_);
        auto it = devices_.find({space, std::u16string(name)});
        if (it == devices_.end()) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        if (it->second != ERROR_SUCCESS) {
            error = it->second;
            return nullptr;
        }
        ++open_files_;
        return std::make_unique<File>(*this);
    }

    // The oldest request not taken yet, waiting up to `wait` for one; null when none came.
    std::shared_ptr<IoRequest> Next(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, wait, [this] { return !requests_.empty(); })) {
            return nullptr;
        }
        auto request = requests_.front();
        requests_.pop_front();
        return request;
    }

    int OpenFiles() {
        std::lock_guard lock(mutex_);
        return open_files_;
    }

    // The next request is completed inside Dispatch with this outcome.
    void CompleteAtOnce(DWORD error, std::vector<BYTE> output) {
        std::lock_guard lock(mutex_);
        at_once_ = true;
        at_once_error_ = error;
        at_once_output_ = std::move(output);
    }

private:
    class File : public DeviceFile {
    public:
        explicit File(TestDriver& driver) : driver_(driver) {}
        ~File() override {
            std::lock_guard lock(driver_.mutex_);
            --driver_.open_files_;
        }
        void Dispatch(const std::shared_ptr<IoRequest>& request) override {
            driver_.Queue(request);
        }

    private:
        TestDriver& driver_;
    };

    void Queue(const std::shared_ptr<IoRequest>& request) {
        std::unique_lock lock(mutex_);
        if (at_once_) {
            at_once_ = false;
            DWORD error = at_once_error_;
            std::vector<BYTE> output = std::move(at_once_output_);
            lock.unlock();
            request->Complete(error, output);
            return;
        }
        requests_.push_back(request);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::pair<DeviceNamespace, std::u16string>, DWORD> devices_;
    std::deque<std::shared_ptr<IoRequest>> requests_;
    int open_files_ = 0;
    bool at_once_ = false;
    DWORD at_once_error_ = ERROR_SUCCESS;
    std::vector<BYTE> at_once_output_;
};

}  // namespace win32::testing
