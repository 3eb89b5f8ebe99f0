// The simulated filter driver: its adapters, its open files and what the test hooks act on.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/connections.h"
#include "driver/driver_config.h"
#include "driver/oid_handler.h"
#include "driver/test_hooks.h"
#include "driverif/channel_protocol.h"
#include "win32/device_io_driver.h"

namespace driver {

class PacketBridge;
class Radio;

struct Adapter {
    AdapterConfig config;
    std::shared_ptr<Radio> radio;          // wireless adapters
    std::shared_ptr<OidHandler> oids;      // the radio, or the configuration's table for the others
    test::FrameSink sink;                  // simulated backend
    std::shared_ptr<PacketBridge> bridge;  // bridged backend
    bool removed = false;
};

// One stream of messages of an open file and the reads waiting for them.
struct MessageQueue {
    std::deque<Bytes> messages;
    std::deque<std::shared_ptr<win32::IoRequest>> reads;
};

struct FileState {
    uint64_t id = 0;
    std::u16string device;
    std::shared_ptr<Adapter> adapter;  // bound by IOCTL_GAVEX_OPEN_ADAPTER
    std::optional<uint32_t> clientApiVersion;
    std::optional<uint32_t> routingMask;
    std::optional<ConfigureRequest> configure;
    std::vector<uint16_t> etherTypes;
    MessageQueue adapterMessages;  // ReadFile, while bound
    MessageQueue pnpMessages;      // IOCTL_GAVEX_READ_PNP_EVENT, queued while not bound
};

class SimDriver : public std::enable_shared_from_this<SimDriver> {
public:
    // A driver with the configured devices and adapters; null with `error` when a backend fails.
    static std::shared_ptr<SimDriver> Create(const DriverConfig& config, std::string& error);
    ~SimDriver();

    std::unique_ptr<win32::DeviceFile> Open(win32::DeviceNamespace space, std::u16string_view name,
                                            DWORD& error);
    void Dispatch(const std::shared_ptr<FileState>& file,
                  const std::shared_ptr<win32::IoRequest>& request);
    void Close(const std::shared_ptr<FileState>& file);

    // Test hooks (driver/test_hooks.h).
    bool InjectAdapterMessage(std::u16string_view adapter, ByteView message);
    void InjectPnpMessage(ByteView message);
    bool ReceiveFrame(std::u16string_view adapter, ByteView frame);
    bool AddAdapter(const AdapterConfig& config, std::string& error);
    // With `keep`, the adapter's configuration stays as a disabled connection.
    bool RemoveAdapter(std::u16string_view adapter, bool keep = false);
    // Network connections (driver/connections.h).
    std::vector<Connection> Connections();
    bool EnableAdapter(std::u16string_view adapter, std::string& error);
    bool SetFrameSink(std::u16string_view adapter, test::FrameSink sink);
    bool SetOidHandler(std::u16string_view adapter, std::shared_ptr<OidHandler> handler);
    // The radio of a present adapter; its operations are called outside the driver's lock.
    std::shared_ptr<Radio> FindRadio(std::u16string_view adapter) const;
    void AddRule(const test::RequestSelector& selector, bool hold, uint32_t error);
    bool WaitForHeld(const test::RequestSelector& selector, std::chrono::milliseconds timeout);
    bool ReleaseHeld(const test::RequestSelector& selector);
    bool FailHeld(const test::RequestSelector& selector, uint32_t error);
    std::vector<test::LoggedRequest> RequestLog();
    void ClearRequestLog();
    bool WaitForRequest(const std::function<bool(const test::LoggedRequest&)>& match,
                        std::chrono::milliseconds timeout);
    std::vector<test::OpenFileState> OpenFiles();

private:
    struct Rule {
        test::RequestSelector selector;
        bool hold = false;
        uint32_t error = 0;
    };
    struct Held {
        std::shared_ptr<FileState> file;
        std::shared_ptr<win32::IoRequest> request;
    };
    using Lock = std::unique_lock<std::mutex>;

    explicit SimDriver(std::vector<DeviceConfig> devices);
    // Makes an adapter with its backend; null with `error` when the bridge cannot be opened.
    std::shared_ptr<Adapter> MakeAdapter(const AdapterConfig& config, std::string& error);

    // Each of these runs with mutex_ held through `lock`; those that call a handler, a sink or a
    // backend release it for the call.
    void Carry(Lock& lock, const std::shared_ptr<FileState>& file,
               const std::shared_ptr<win32::IoRequest>& request);
    void Write(Lock& lock, const FileState& file, const std::shared_ptr<win32::IoRequest>& request);
    void Control(Lock& lock, FileState& file, const std::shared_ptr<win32::IoRequest>& request);
    void QueryOid(Lock& lock, const FileState& file,
                  const std::shared_ptr<win32::IoRequest>& request);
    void SetOid(Lock& lock, const FileState& file,
                const std::shared_ptr<win32::IoRequest>& request);

    void Log(const FileState& file, test::RequestKind kind, uint32_t code, ByteView input);
    std::optional<Rule> TakeRule(const FileState& file, const win32::IoRequest& request);
    std::shared_ptr<Adapter> FindAdapter(std::u16string_view name) const;
    void QueueAdapterMessage(const Adapter& adapter, ByteView message);
    // Takes mutex_: the radio's events, raised with the radio's lock held (lock order: radio, driver).
    void RaiseRadioEvent(const Adapter& adapter, uint32_t event, ByteView data);
    void QueuePnpMessage(ByteView message);
    void FrameArrived(const Adapter& adapter, ByteView frame);
    void UpdateFilter(const Adapter& adapter);
    void Unbind(FileState& file);
    std::vector<Held>::iterator FindHeld(const test::RequestSelector& selector);

    const std::vector<DeviceConfig> devices_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;                 // the log or the held requests changed
    std::vector<std::shared_ptr<Adapter>> adapters_;  // present adapters, guarded by mutex_
    std::vector<AdapterConfig> disabled_;             // disabled adapters, guarded by mutex_
    std::vector<std::shared_ptr<FileState>> files_;   // open files, guarded by mutex_
    uint64_t next_file_id_ = 1;                       // guarded by mutex_
    std::deque<Rule> rules_;                          // guarded by mutex_
    std::vector<Held> held_;                          // guarded by mutex_
    std::deque<test::LoggedRequest> log_;             // guarded by mutex_
};

}  // namespace driver
