// The simulated radio of a wireless adapter: it answers the 802.11 OIDs and the maker's private
// OIDs from the adapter's configuration, keeps the association state and reports its changes as
// the adapter events media connect and media disconnect. OIDs the configuration's table holds are
// answered by the table, so a test can plant any answer.
//
// Association: setting OID_802_11_SSID starts one. The radio joins the strongest access point in
// reach with that SSID (the one whose BSSID was set, when a BSSID other than FF:FF:FF:FF:FF:FF
// was set before) whose network kind matches the infrastructure mode and whose privacy matches
// the encryption status (enabled exactly when the access point requires privacy). An association
// held before ends first (media disconnect) unless the same access point is joined again; a join
// gives media connect. OID_802_11_DISASSOCIATE and the loss of the access point end it. With a
// country set, access points on channels its regulation forbids are neither listed nor joined.
//
// The link (radio_link.h) negotiates its rate with the access point joined and counts the traffic
// the radio carries, the beacons of its scans and joins, and the joins the access points refuse.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>

#include "driver/driver_config.h"
#include "driver/ndis_wlan.h"
#include "driver/oid_handler.h"
#include "driver/test_hooks.h"
#include "radio_link.h"

namespace driver {

class Radio final : public OidHandler {
public:
    // Receives each adapter event (GavexAdptEvt_MediaConnect, GavexAdptEvt_MediaDisconnect, or
    // GavexAdptEvt_MediaSpecificIndication with the authentication indication of a refused key)
    // with its data, in the order of the state changes, with the radio's lock held: it must not
    // call the radio.
    using EventSink = std::function<void(uint32_t event, ByteView data)>;

    Radio(const AdapterConfig& config, EventSink events);

    std::optional<Bytes> Query(uint32_t oid) override;
    bool Set(uint32_t oid, ByteView data) override;

    void PutAccessPoint(const AccessPointConfig& accessPoint);
    bool LoseAccessPoint(const MacAddress& bssid);
    void Carry(const test::Traffic& traffic);
    test::RadioStatus Status() const;

private:
    std::optional<Bytes> QueryRadio(uint32_t oid) const;
    bool SetRadio(uint32_t oid, ByteView data);
    Bytes SupportedList() const;
    std::vector<uint32_t> NetworkTypes() const;
    bool AcceptsAuthenticationMode(uint32_t mode) const;
    bool AcceptsEncryptionStatus(uint32_t status) const;
    bool SetRegulatory(ByteView data);
    bool Permitted(const AccessPointConfig& accessPoint) const;
    void Scan();
    void Associate(const Bytes& ssid);
    void Disassociate();
    bool IsOfKind(const AccessPointConfig& accessPoint) const;
    bool CanJoin(const AccessPointConfig& accessPoint) const;
    const AccessPointConfig* Associated() const;

    const RadioConfig config_;
    const std::optional<Bytes> linux_interface_;  // the answer of OID_VENDOR_LINUX_INTERFACE
    const std::set<uint32_t> table_oids_;         // the OIDs the table answers
    OidTable table_;
    const EventSink events_;

    mutable std::mutex mutex_;
    // Everything below is guarded by mutex_.
    std::vector<AccessPointConfig> in_reach_;
    Bytes scan_list_;  // the BSSID list of the last scan
    uint32_t scans_ = 0;
    uint32_t infrastructure_mode_ = Ndis802_11Infrastructure;
    uint32_t authentication_mode_ = Ndis802_11AuthModeOpen;
    uint32_t encryption_status_ = Ndis802_11EncryptionDisabled;
    std::optional<MacAddress> wanted_bssid_;  // none: any
    std::optional<MacAddress> associated_;
    std::optional<Bytes> announced_ies_;
    Bytes network_key_;    // the key the station presents
    std::string country_;  // empty: none set
    LinkCounters counters_;
    uint32_t receive_rate_ = 0;  // of the last frame received since the association
};

}  // namespace driver
