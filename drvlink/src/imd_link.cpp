/*
 * Holds the root handle of the driver, lists adapters, creates links to them and reads
 * plug-and-play messages on its own thread. Initialize opens the root handle and, with events
 * enabled, starts Run, which passes messages on to listeners_. Stop signals stop_event_, waits for
 * that thread and only then closes the handle. Enumeration, configuration and routing requests use
 * the root handle, while an adapter link gets a handle opened for it. Function-level catch blocks
 * turn exceptions into false, null or a plain return.
 */
#include "imd_link.h"

#include <vector>

#include "adapter_info.h"
#include "driverif/channel_protocol.h"
#include "imd_adapter_link.h"
#include "imd_device.h"
#include "overlapped_read_loop.h"
#include "pnp_message_dispatch.h"
#include "runtime/version_helpers.h"
#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/sync.h"
#include "worker_thread_body.h"

namespace {

constexpr int kImdMainVersion = 0x1001;
constexpr DWORD kPnpThreadStopMs = 1000;
constexpr uint32_t kPnpRoutingMask = 0x80;

// Enumeration buffers: room for 5 entries at first, 5 more at each retry, 50 at most.
const size_t kEnumFirstBytes = driver::EnumerationSize(5);
const size_t kEnumGrowBytes = 5 * driver::kAdapterEntrySize;
const size_t kEnumMaxBytes = driver::EnumerationSize(50);

}  // namespace

CImdLink::CImdLink() : device_name_(driver::kDefaultDeviceName) {}

// Trace lines from Stop still reach the listeners here, because listeners_ is destroyed only after
// this body ends.
CImdLink::~CImdLink() {
    // No thread holds a reference any more, so the plug-and-play thread is past its last use.
    Stop(false);
}

void CImdLink::DeliverTrace(const char16_t* line) {
    listeners_.OnImdMainTrace(line);
}

int CImdLink::GetVersion() {
    return kImdMainVersion;
}

bool CImdLink::GetBuildVersion(int* major, int* minor, int* build, int* revision) try {
    constexpr DWORD kPathUnits = 1024;
    WCHAR path[kPathUnits] = {};
    GetModuleFileNameW(KrlThisModule(), path, kPathUnits);
    return GetFileBuildVersion(path, major, minor, build, revision);
} catch (...) {
    return false;
}

void CImdLink::SetTraceLevel(int level, int driverLevel) try {
    CImdTracer::SetTraceLevel(level);
    driver_trace_level_ = driverLevel;
} catch (...) {
}

void CImdLink::RegisterListener(IImdMainListener* listener) try {
    listeners_.Register(listener);
} catch (...) {
}

bool CImdLink::UnregisterListener(IImdMainListener* listener) try {
    return listeners_.Unregister(listener);
} catch (...) {
    return false;
}

bool CImdLink::Initialize(const char16_t* deviceName, bool enableEvents) try {
    Trace(3, u"Entering CImdLink::Initialize\n");
    device_name_ = deviceName != nullptr ? std::u16string(deviceName)
                                         : std::u16string(driver::kDefaultDeviceName);
    if (initialized_) {
        return true;
    }
    // Changed only past the check above, so a repeated call cannot alter what Stop does about a
    // thread already running.
    events_enabled_ = enableEvents;
    device_ = OpenImdDevice(device_name_, *this);
    if (device_ == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (events_enabled_) {
        // Sent before the thread starts. Until Configure is called both values are -1, which go
        // out as 0xFFFFFFFF.
        SendConfigure();
        // The event is manual-reset: the Set of an earlier Stop would still stand, and the new
        // thread would take it for its own stop.
        stop_event_.Reset();
        // The thread's reference is taken before Start, since the new thread may run before Start
        // returns; a failed start gives it back.
        AddRef();
        if (!pnp_thread_.Start(static_cast<IRunnable*>(this))) {
            Release();
        }
    }
    initialized_ = true;
    return true;
} catch (...) {
    return false;
}

void CImdLink::UnInitialize() try { Stop(true); } catch (...) {
}

// The destructor passes false and skips the wait: the last reference may be dropped on the
// plug-and-play thread itself, which cannot wait for its own end.
void CImdLink::Stop(bool threadMayRun) {
    if (!initialized_) {
        return;
    }
    Trace(3, u"Entering CImdLink::UnInitialize\n");
    if (events_enabled_) {
        stop_event_.Set();
        // The thread still reads the root handle: it stays open until the thread has ended.
        if (threadMayRun && !pnp_thread_.Wait(kPnpThreadStopMs)) {
            // initialized_ stays true on this path, so a later UnInitialize or the destructor gets
            // past the first check and can still close the handle.
            Trace(1, u"IMD PnP thread didn't exit, handle kept open\n");
            return;
        }
    }
    if (device_ != INVALID_HANDLE_VALUE) {
        const BOOL closed = CloseHandle(device_);
        Trace(3, u"Closed main IMD handle: %X, retval: %i\n", HandleTraceValue(device_), closed);
        device_ = INVALID_HANDLE_VALUE;
    }
    initialized_ = false;
    Trace(3, u"Exiting CImdLink::UnInitialize\n");
}

// The values are kept even if the request fails. A call made before Initialize is traced as
// failed, but its values are sent again once Initialize opens the device with events enabled.
void CImdLink::Configure(int first, int second) try {
    configure_first_ = first;
    configure_second_ = second;
    SendConfigure();
} catch (...) {
}

void CImdLink::SendConfigure() {
    const driver::Bytes request = driver::EncodeConfigure(
        {0, static_cast<uint32_t>(configure_first_), static_cast<uint32_t>(configure_second_)});
    if (!ImdRequest(device_, driver::IOCTL_GAVEX_CONFIGURE, request)) {
        Trace(1, u"Configure IMD call to IMD FAILED\n");
    }
}

IAdapterInfoIter* CImdLink::EnumAdapters() try {
    std::vector<uint8_t> answer(kEnumFirstBytes);
    DWORD transferred = 0;
    while (!ImdRequest(device_, driver::IOCTL_GAVEX_ENUM_ADAPTERS, {}, answer.data(),
                       static_cast<DWORD>(answer.size()), &transferred)) {
        // Only ERROR_MORE_DATA leads to a retry. Room grows from 5 entries to 10, 15 and so on,
        // reaching 50 after nine growths; if the driver still has more then, the result is null,
        // not a partial list.
        if (GetLastError() != ERROR_MORE_DATA || answer.size() >= kEnumMaxBytes) {
            Trace(1, u"Error enumerating adapters in IMD\n");
            return nullptr;
        }
        answer.resize(answer.size() + kEnumGrowBytes);
    }
    // The holder drops the partly filled iterator if an entry throws; release at the end passes
    // the reference to the caller.
    CRefHolder<CAdapterInfoIter> iterator(new CAdapterInfoIter);
    for (const driver::AdapterEntry& entry :
         driver::DecodeEnumeration(driver::ByteView(answer.data(), transferred))) {
        iterator->Append(CRefHolder<IAdapterInfo>(
            new CAdapterInfo({entry.name, entry.description, entry.symbolicName, entry.mac,
                              entry.wireless != 0, entry.ndisVersion})));
    }
    return iterator.release();
} catch (...) {
    return nullptr;
}

IImdAdapterLink* CImdLink::CreateAdapterLink(IAdapterInfo* info) try {
    if (info == nullptr) {
        Trace(1, u"CreateAdapterLink called NULL pAdapterInfo");
        return nullptr;
    }
    // Each link needs a handle of its own, because the open-adapter request below binds the handle
    // it is sent on to one adapter.
    const HANDLE opened = OpenImdDevice(device_name_, *this);
    if (opened == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    CImdHandle adapter(opened);
    Trace(3, u"Opening IMD Adapter(IOCTL_GAVEX_OPEN_ADAPTER): %s\n", info->GetName());
    if (!ImdRequest(adapter.get(), driver::IOCTL_GAVEX_OPEN_ADAPTER,
                    driver::EncodeAdapterName(info->GetName()))) {
        Trace(1, u"open adapter call to IMD FAILED\n");
        return nullptr;
    }
    // If creating the link throws, adapter still owns the handle and closes it, so it lets go only
    // after this line.
    IImdAdapterLink* link = new CImdAdapterLink(this, info, adapter.get());
    adapter.release();  // the link closes it
    return link;
} catch (...) {
    return nullptr;
}

void CImdLink::SetRouting(uint32_t mask) {
    if (!ImdRequest(device_, driver::IOCTL_GAVEX_SET_ROUTING, driver::EncodeU32(mask))) {
        Trace(1, u"Set IMD routing mask FAILED\n");
    }
}

DWORD CImdLink::Run() {
    return RunWorkerThreadBody(*this, [this] {
        Trace(4, u"Start CImdLink read thread\n");
        // Routing is set before the first read and cleared after the last. The second request can
        // still use the root handle, because UnInitialize does not close it before this thread has
        // ended.
        SetRouting(kPnpRoutingMask);
        ReadPnpMessages();
        SetRouting(0);
        Trace(4, u"Exiting CImdLink read thread\n");
    });
}

void CImdLink::ReadPnpMessages() {
    static constexpr ReadLoopTexts kTexts{
        u"ImdLink Read failed, error: %i\n",
        u"ImdLink error retrieving Overlapped result, error: %i\n"};
    std::vector<uint8_t> buffer(driver::kPnpReadBufferSize);
    RunOverlappedReadLoop(
        device_, stop_event_.Handle(), pnp_io_event_.Handle(), *this, kTexts, buffer,
        [this](std::vector<uint8_t>& into, OVERLAPPED* overlapped) {
            // The byte count pointer is null because an overlapped call reports its count on
            // completion; the loop hands that count to the second callback as bytes.
            return DeviceIoControl(device_, driver::IOCTL_GAVEX_READ_PNP_EVENT, nullptr, 0,
                                   into.data(), static_cast<DWORD>(into.size()), nullptr,
                                   overlapped);
        },
        [this](std::vector<uint8_t>& message, size_t bytes) {
            DispatchPnpMessage(message.data(), bytes, *this, listeners_);
        });
}
