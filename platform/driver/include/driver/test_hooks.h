// Test side of the simulated filter driver: start it from a configuration, inject any message,
// hold, release or fail single requests, and read the log of requests.
//
// Every hook acts on the running driver instance of the process, the one the device paths lead
// to; when none runs, the hook starts it from KRL_DRIVER_CONFIG first. A hook naming an adapter
// the driver does not have answers false.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_api.h"
#include "driver/driver_config.h"
#include "driver/ndis_wlan.h"
#include "driver/oid_handler.h"
#include "driverif/channel_protocol.h"

namespace driver::test {

// Stops the running driver (handles open on it keep working against it); the next open of a
// device path or the next hook starts a new one from KRL_DRIVER_CONFIG.
KRL_DRIVER_API void Stop();

// ---- Messages ----
// Queues raw bytes, malformed or not, as an adapter message for every handle bound to the adapter.
KRL_DRIVER_API bool InjectAdapterMessage(std::u16string_view adapter, ByteView message);
// Queues raw bytes as a plug-and-play message for every handle bound to no adapter.
KRL_DRIVER_API bool InjectPnpMessage(ByteView message);
// An Ethernet frame arriving on the adapter: an EAPOL message (type 0) for every handle bound to
// it whose EtherType list holds the frame's EtherType.
KRL_DRIVER_API bool ReceiveFrame(std::u16string_view adapter, ByteView frame);
// An adapter event (message type 1) for every handle bound to the adapter.
KRL_DRIVER_API bool RaiseAdapterEvent(std::u16string_view adapter, uint32_t event,
                                      ByteView data = {});
// A request of the network's diagnostic channel reaching the adapter, as its media-specific
// indication for every handle bound to it.
KRL_DRIVER_API bool DeliverDiagnosticRequest(std::u16string_view adapter,
                                             const DiagnosticRequest& request);
// Adds an adapter (plug-and-play message "added"); false with `error` for a name in use or a
// backend that cannot be opened.
KRL_DRIVER_API bool AddAdapter(const AdapterConfig& adapter, std::string& error);
// Removes an adapter: a plug-and-play message "removed", and the adapter event
// GavexAdptEvt_AdapterUnbound for its handles, whose further requests fail.
KRL_DRIVER_API bool RemoveAdapter(std::u16string_view adapter);

// Frames the client writes to a simulated adapter, one call per frame, outside the driver's locks
// (the sink may call other hooks). Without a sink they are dropped (the log still holds them).
using FrameSink = std::function<void(ByteView frame)>;
KRL_DRIVER_API bool SetFrameSink(std::u16string_view adapter, FrameSink sink);
// Replaces the adapter's OID handler (the configuration's table by default).
KRL_DRIVER_API bool SetOidHandler(std::u16string_view adapter, std::shared_ptr<OidHandler> handler);

// ---- The radio of a wireless adapter ----
// Puts an access point within the radio's reach, or replaces the one with its BSSID; scans from
// then on list it. An association with it stays.
KRL_DRIVER_API bool PutAccessPoint(std::u16string_view adapter,
                                   const AccessPointConfig& accessPoint);
// The access point goes out of reach: scans from then on leave it out, and when the adapter is
// associated with it, the association ends with GavexAdptEvt_MediaDisconnect. False when the
// radio has no such access point.
KRL_DRIVER_API bool LoseAccessPoint(std::u16string_view adapter, const MacAddress& bssid);

// A burst of data frames the radio carries over its association (README, "Simulated filter
// driver": how the signal decides what gets through); the counters and the receive rate follow.
enum class Direction {
    Transmit,
    Receive
};
enum class Addressing {
    Unicast,
    Multicast,
    Broadcast
};
struct Traffic {
    Direction direction = Direction::Transmit;
    Addressing addressing = Addressing::Unicast;
    uint32_t frames = 1;
    uint32_t frameBytes = 1500;
};
// False for an adapter without a radio.
KRL_DRIVER_API bool CarryTraffic(std::u16string_view adapter, const Traffic& traffic);

struct RadioStatus {
    std::optional<MacAddress> associatedBssid;
    uint32_t scans = 0;  // scans started since the adapter arrived
    uint32_t infrastructureMode = 0;
    uint32_t authenticationMode = 0;
    uint32_t encryptionStatus = 0;
    std::optional<Bytes> announcedIes;  // the element bytes last announced; none before the first
};
// None for an adapter without a radio.
KRL_DRIVER_API std::optional<RadioStatus> GetRadioStatus(std::u16string_view adapter);

// ---- Holding and failing single requests ----
enum class RequestKind {
    Open,
    Close,
    Read,
    Write,
    Control
};

// Which requests a rule applies to: those of one kind (Read, Write, or Control with its code) on
// handles bound to `adapter`, or on handles bound to no adapter when `adapter` is empty.
struct RequestSelector {
    std::u16string adapter;
    RequestKind kind = RequestKind::Read;
    uint32_t code = 0;  // Control only
};

// The next matching request stays pending, held, until released, failed or cancelled.
KRL_DRIVER_API void HoldNext(const RequestSelector& selector);
// The next matching request fails at once with `error`.
KRL_DRIVER_API void FailNext(const RequestSelector& selector, uint32_t error);
// Waits up to `timeout` until a matching request is held.
KRL_DRIVER_API bool WaitForHeld(const RequestSelector& selector, std::chrono::milliseconds timeout);
// Carries out the oldest matching held request as if it had just arrived.
KRL_DRIVER_API bool ReleaseHeld(const RequestSelector& selector);
// Completes the oldest matching held request with `error`.
KRL_DRIVER_API bool FailHeld(const RequestSelector& selector, uint32_t error);

// ---- The log of requests ----
struct LoggedRequest {
    uint64_t file = 0;       // the open file the request came on, numbered from 1 per driver
    std::u16string adapter;  // the adapter the handle was bound to, empty when none
    RequestKind kind = RequestKind::Control;
    uint32_t code = 0;  // Control: the control code
    Bytes input;        // the written frame, the control input, or the device name opened (UTF-16)
};
KRL_DRIVER_API std::vector<LoggedRequest> RequestLog();
KRL_DRIVER_API void ClearRequestLog();
// Waits up to `timeout` until the log holds an entry for which `match` is true.
KRL_DRIVER_API bool WaitForRequest(const std::function<bool(const LoggedRequest&)>& match,
                                   std::chrono::milliseconds timeout);

// What the driver recorded for each open file.
struct OpenFileState {
    uint64_t file = 0;
    std::u16string device;   // the device name it was opened by
    std::u16string adapter;  // bound adapter, empty when none
    std::optional<uint32_t> clientApiVersion;
    std::optional<uint32_t> routingMask;
    std::optional<ConfigureRequest> configure;
    std::vector<uint16_t> etherTypes;
};
KRL_DRIVER_API std::vector<OpenFileState> OpenFiles();

}  // namespace driver::test
