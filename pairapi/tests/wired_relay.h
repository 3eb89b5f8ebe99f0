// The tests' own relay of an access point's UPnP side, for an enrollee on the station's end of a
// peer network (hostapd drops an external registrar's M2 for a wired station: it finds no
// wireless station for the address): the relay's WFADevice is on the scripted control point
// (registered as the UPnPDeviceFinder server while the relay lives), EAPOL from the enrollee
// goes out as its service's WLANEvents, and PutWLANResponse comes back to the enrollee as EAPOL.
// Built on the registration-protocol library's own test relay, kept out of this header: its
// internal names clash with the setup API's.
#pragma once

#include <chrono>
#include <memory>

#include "peer_testing/peer_network.h"

class WiredRelay {
public:
    static constexpr char16_t kUdn[] = u"uuid:00000000-1111-2222-3333-444455556666";

    explicit WiredRelay(const krltest::PeerNetwork& network);
    ~WiredRelay();
    WiredRelay(const WiredRelay&) = delete;
    WiredRelay& operator=(const WiredRelay&) = delete;

    bool Ready() const;
    // The number of actions invoked on the relay's service so far.
    size_t Calls() const;
    // Waits for a SetSelectedRegistrar at or after call `from` that announces a registrar
    // (`selected`) or withdraws it; its index, or -1 when none came within `limit` of each call.
    long WaitForSelected(size_t from, bool selected, std::chrono::milliseconds limit);
    // The Selected Registrar value of call `index`: 1 or 0, -1 when it is no SetSelectedRegistrar.
    int SelectedRegistrar(size_t index) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
