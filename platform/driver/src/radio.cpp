/*
 * Answers a wireless adapter's OIDs from simulated state. A query or set goes to the planted table
 * when that holds the OID, otherwise to QueryRadio or SetRadio under mutex_. Sets drive scanning
 * and association, which choose among the access points in in_reach_ and report changes through
 * events_ while the lock is held. The private methods take no lock themselves, so their callers
 * must hold it. The scan list is a snapshot, whereas association and link answers read in_reach_
 * as it stands now.
 */
#include "radio.h"

#include <algorithm>

#include "driver/bssid_list.h"
#include "driver/regulatory.h"
#include "driverif/channel_protocol.h"

namespace driver {
namespace {

// PMKID cache entries the capability answer reports.
constexpr uint32_t kPmkidEntries = 8;

// Rates past the eighth go into the extended rates element, so twelve rates are split into eight
// and four.
constexpr size_t kRatesInRatesElement = 8;

// The encryption statuses a client may set.
constexpr uint32_t kSettableStatuses[] = {
    Ndis802_11Encryption1Enabled, Ndis802_11EncryptionDisabled, Ndis802_11Encryption2Enabled,
    Ndis802_11Encryption3Enabled};

// The channel number alone decides the band. ApRates and NegotiatedRate compare with the same 32,
// and the three must agree, or an entry would list the rates of one band under the network type of
// the other.
bool Is5Ghz(uint8_t channel) {
    return channel >= 32;
}

// The record of an access point in the BSSID list: its beacon's fields and elements, which begin
// with the generated SSID, rates and (2.4 GHz) channel elements.
BssidEntry ToBssidEntry(const AccessPointConfig& accessPoint) {
    bool five = Is5Ghz(accessPoint.channel);
    ByteView rates = ApRates(accessPoint);

    BssidEntry entry;
    entry.macAddress = accessPoint.bssid;
    entry.ssid = accessPoint.ssid;
    entry.privacy = accessPoint.privacy ? 1 : 0;
    entry.rssi = accessPoint.rssi;
    entry.networkTypeInUse = five ? Ndis802_11OFDM5 : Ndis802_11OFDM24;
    // A channel without a known frequency gives 0; 2437 MHz becomes 2437000.
    entry.dsConfigKhz = ChannelFrequencyMhz(accessPoint.channel).value_or(0) * 1000;
    entry.infrastructureMode =
        accessPoint.infrastructure ? Ndis802_11Infrastructure : Ndis802_11IBSS;
    // The fixed field takes only as many rates as it has room for; the elements below carry the
    // full list.
    std::copy_n(rates.begin(), std::min(rates.size(), kSupportedRatesSize),
                entry.supportedRates.begin());
    entry.capability =
        static_cast<uint16_t>((accessPoint.infrastructure ? kCapabilityEss : kCapabilityIbss) |
                              (accessPoint.privacy ? kCapabilityPrivacy : 0));

    PutElement(entry.elements, kIeSsid, accessPoint.ssid);
    PutElement(entry.elements, kIeSupportedRates,
               rates.first(std::min(rates.size(), kRatesInRatesElement)));
    if (!five)
        PutElement(entry.elements, kIeDsParameterSet, ByteView(&accessPoint.channel, 1));
    if (rates.size() > kRatesInRatesElement) {
        PutElement(entry.elements, kIeExtendedRates, rates.subspan(kRatesInRatesElement));
    }
    PutBytes(entry.elements, GeneratedQualityElements(accessPoint));
    PutBytes(entry.elements, accessPoint.elements);
    return entry;
}

// Encodes the interface name, a zero byte, then the namespace without a terminator: "eth0" in
// "lab" takes 4 + 1 + 3 = 8 bytes. An empty namespace leaves the zero byte last. Adapters with
// another backend have no answer.
std::optional<Bytes> LinuxInterfaceOf(const AdapterConfig& config) {
    if (config.backend != AdapterBackend::Bridge)
        return std::nullopt;
    Bytes answer(config.interfaceName.begin(), config.interfaceName.end());
    answer.push_back(0);
    answer.insert(answer.end(), config.netns.begin(), config.netns.end());
    return answer;
}

// The keys can be fixed at construction because Radio::Set passes the table only OIDs it already
// holds, so the table never gains one.
std::set<uint32_t> KeysOf(const std::map<uint32_t, Bytes>& table) {
    std::set<uint32_t> keys;
    for (const auto& [oid, value] : table)
        keys.insert(oid);
    return keys;
}

}  // namespace

// Members are initialized in the order radio.h declares them, whatever the order written here. The
// scan in the body relies on in_reach_, country_ and counters_ being ready, and needs no lock
// since no other thread has the object yet.
Radio::Radio(const AdapterConfig& config, EventSink events)
    : config_(config.radio),
      linux_interface_(LinuxInterfaceOf(config)),
      table_oids_(KeysOf(config.oids)),
      table_(config.oids),
      events_(std::move(events)),
      in_reach_(config.radio.accessPoints),
      country_(config.radio.country) {
    // Fills scan_list_, so that a client can read the BSSID list before it has asked for a scan.
    // The beacons counted here stay counted.
    Scan();
    scans_ = 0;  // the scan of the adapter's arrival is not one a client started
}

// The table wins even for an OID the radio implements. It has its own mutex and table_oids_ is
// const, so this path does not touch mutex_.
std::optional<Bytes> Radio::Query(uint32_t oid) {
    if (table_oids_.contains(oid))
        return table_.Query(oid);
    std::lock_guard lock(mutex_);
    return QueryRadio(oid);
}

// Setting an OID the table holds only replaces the planted answer. With OID_802_11_SSID planted,
// for example, a set starts no association.
bool Radio::Set(uint32_t oid, ByteView data) {
    if (table_oids_.contains(oid))
        return table_.Set(oid, data);
    std::lock_guard lock(mutex_);
    return SetRadio(oid, data);
}

// No value means that the OID is unknown, not configured or not answerable in the present state.
// The associated pointer leads into in_reach_, so it is good only while the caller keeps the lock.
std::optional<Bytes> Radio::QueryRadio(uint32_t oid) const {
    const AccessPointConfig* associated = Associated();
    switch (oid) {
    case OID_GEN_SUPPORTED_LIST:
        return SupportedList();
    case OID_GEN_MEDIA_CONNECT_STATUS:
        return EncodeU32(associated ? NdisMediaStateConnected : NdisMediaStateDisconnected);
    case OID_802_11_BSSID:
        if (!associated)
            return std::nullopt;  // not associated: the adapter is not ready
        return Bytes(associated->bssid.begin(), associated->bssid.end());
    case OID_802_11_SSID:
        // Without an association this succeeds with an empty SSID, unlike the BSSID query, which
        // fails.
        return EncodeSsid(associated ? ByteView(associated->ssid) : ByteView());
    case OID_802_11_INFRASTRUCTURE_MODE:
        return EncodeU32(infrastructure_mode_);
    case OID_802_11_AUTHENTICATION_MODE:
        return EncodeU32(authentication_mode_);
    case OID_802_11_ENCRYPTION_STATUS:
        return EncodeU32(encryption_status_);
    case OID_802_11_CAPABILITY:
        if (!config_.capabilities)
            return std::nullopt;
        return EncodeCapability(kPmkidEntries, *config_.capabilities);
    case OID_802_11_NETWORK_TYPES_SUPPORTED:
        return EncodeNetworkTypeList(NetworkTypes());
    case OID_802_11_BSSID_LIST:
        // Access points added, changed or lost since the last scan do not show here until the next
        // one.
        return scan_list_;
    case OID_802_11_RSSI:
        if (!associated)
            return std::nullopt;
        // The negative dBm value travels as two's complement: -60 becomes 0xFFFFFFC4.
        return EncodeU32(static_cast<uint32_t>(associated->rssi));
    case OID_VENDOR_HT_CAPABILITY:
        if (!config_.driverId)
            return std::nullopt;
        return EncodeU32(config_.ht ? 1 : 0);
    case OID_GEN_LINK_SPEED:
        if (!associated)
            return std::nullopt;
        // A rate of 108 (54 Mbit/s) gives 540000.
        return EncodeU32(NegotiatedRate(*associated, config_.ht) *
                         5000);  // 500 kbit/s to 100 bit/s
    case OID_VENDOR_RECEIVE_RATE:
        if (!config_.driverId || !associated)
            return std::nullopt;
        // In units of 500 kbit/s; 0 until a usable frame has arrived on this association.
        return EncodeU32(receive_rate_);
    case OID_VENDOR_NOISE_FLOOR:
        if (!config_.driverId)
            return std::nullopt;
        return EncodeU32(static_cast<uint32_t>(config_.noiseFloor));
    case OID_VENDOR_QOS:
        if (!config_.driverId || !config_.wmm)
            return std::nullopt;
        return EncodeU32(associated && AnnouncesWmm(*associated) ? 1 : 0);
    case OID_VENDOR_REGULATORY: {
        std::optional<Regulation> regulation = RegulationOf(country_);
        if (!config_.driverId || !regulation)
            return std::nullopt;
        Bytes answer(country_.begin(), country_.end());
        // The country takes exactly four bytes, so the domain starts at offset 4.
        answer.resize(4, 0);
        PutU32(answer, regulation->domain);
        return answer;
    }
    case OID_VENDOR_LINUX_INTERFACE:
        return linux_interface_;
    case OID_VENDOR_DRIVER_IDENTIFICATION: {
        if (!config_.driverId)
            return std::nullopt;
        Bytes answer;
        PutU16(answer, *config_.driverId);
        // The identifier fills the first two bytes and the rest of the fixed size is zero.
        answer.resize(kDriverIdentificationSize, 0);
        return answer;
    }
    default:
        // IsCounterOid also covers the maker's link statistics, which, like the other private
        // OIDs, need a configured driver identifier.
        if (LinkCounters::IsCounterOid(oid) &&
            (oid != OID_VENDOR_LINK_STATISTICS || config_.driverId))
            return counters_.Query(oid);
        return std::nullopt;
    }
}

// Each case checks its data before it stores anything, so a refused set leaves the state as it
// was. Changing the mode, encryption status, wanted BSSID or key does not end a held association;
// the new value counts when the next SSID is set.
bool Radio::SetRadio(uint32_t oid, ByteView data) {
    switch (oid) {
    case OID_802_11_BSSID: {
        std::optional<MacAddress> bssid = DecodeMacAddress(data);
        if (!bssid)
            return false;
        // The broadcast address withdraws an earlier choice, so any BSSID will do again.
        wanted_bssid_ = *bssid == kBroadcastBssid ? std::nullopt : bssid;
        return true;
    }
    case OID_802_11_SSID: {
        std::optional<Bytes> ssid = DecodeSsid(data);
        if (!ssid)
            return false;
        // The set succeeds even when no access point is joined; the outcome shows in the events
        // and counters.
        Associate(*ssid);
        return true;
    }
    case OID_802_11_INFRASTRUCTURE_MODE: {
        std::optional<uint32_t> mode = DecodeU32Value(data);
        if (!mode || *mode > Ndis802_11AutoUnknown)
            return false;
        infrastructure_mode_ = *mode;
        return true;
    }
    case OID_802_11_AUTHENTICATION_MODE: {
        std::optional<uint32_t> mode = DecodeU32Value(data);
        if (!mode || !AcceptsAuthenticationMode(*mode))
            return false;
        authentication_mode_ = *mode;
        return true;
    }
    case OID_802_11_ENCRYPTION_STATUS: {
        std::optional<uint32_t> status = DecodeU32Value(data);
        if (!status || !AcceptsEncryptionStatus(*status))
            return false;
        encryption_status_ = *status;
        return true;
    }
    case OID_802_11_DISASSOCIATE:
        if (!data.empty())
            return false;
        // Succeeds without an event when nothing is associated.
        Disassociate();
        return true;
    case OID_VENDOR_START_SCAN:
        if (!config_.driverId)
            return false;
        [[fallthrough]];
    case OID_802_11_BSSID_LIST_SCAN:
        if (!data.empty())
            return false;
        Scan();
        return true;
    case OID_VENDOR_NETWORK_KEY:
        if (data.size() > kMaxNetworkKey)
            return false;
        // Kept as raw bytes and compared whole with the access point's key in Associate. Empty
        // data clears it.
        network_key_.assign(data.begin(), data.end());
        return true;
    case OID_VENDOR_REGULATORY:
        return config_.driverId && SetRegulatory(data);
    case OID_VENDOR_ANNOUNCED_IES: {
        // An adapter not configured for announced elements is treated like undecodable data, so
        // the one test below refuses both.
        std::optional<Bytes> elements =
            config_.announcedIes ? DecodeAnnouncedIes(data) : std::nullopt;
        if (!elements)
            return false;
        announced_ies_ = std::move(elements);
        return true;
    }
    default:
        return false;
    }
}

// The 2.4 GHz band stands for two types and the 5 GHz band for one, hence room for three.
std::vector<uint32_t> Radio::NetworkTypes() const {
    std::vector<uint32_t> types;
    types.reserve(3);
    if (config_.band24) {
        types.push_back(Ndis802_11DS);
        types.push_back(Ndis802_11OFDM24);
    }
    if (config_.band5)
        types.push_back(Ndis802_11OFDM5);
    return types;
}

// The set removes duplicates when the table plants an OID the radio also answers, and gives the
// list in ascending order. The conditions here mirror those in QueryRadio and SetRadio: an OID
// added there must be added here too, under the same condition.
Bytes Radio::SupportedList() const {
    std::set<uint32_t> oids = table_oids_;
    oids.insert({OID_GEN_SUPPORTED_LIST, OID_GEN_MEDIA_CONNECT_STATUS, OID_802_11_BSSID,
                 OID_802_11_SSID, OID_802_11_INFRASTRUCTURE_MODE, OID_802_11_DISASSOCIATE,
                 OID_802_11_AUTHENTICATION_MODE, OID_802_11_BSSID_LIST_SCAN,
                 OID_802_11_ENCRYPTION_STATUS, OID_802_11_NETWORK_TYPES_SUPPORTED,
                 OID_802_11_BSSID_LIST, OID_802_11_RSSI, OID_GEN_LINK_SPEED,
                 OID_802_11_STATISTICS});
    // The span holds numbers that are not counters, so each one is tested.
    for (uint32_t oid = OID_GEN_XMIT_OK; oid <= OID_GEN_RCV_CRC_ERROR; ++oid) {
        if (LinkCounters::IsCounterOid(oid))
            oids.insert(oid);
    }
    if (config_.capabilities)
        oids.insert(OID_802_11_CAPABILITY);
    if (config_.driverId)
        oids.insert({OID_VENDOR_DRIVER_IDENTIFICATION, OID_VENDOR_START_SCAN,
                     OID_VENDOR_NETWORK_KEY, OID_VENDOR_HT_CAPABILITY, OID_VENDOR_REGULATORY,
                     OID_VENDOR_NOISE_FLOOR, OID_VENDOR_RECEIVE_RATE, OID_VENDOR_LINK_STATISTICS});
    if (config_.driverId && config_.wmm)
        oids.insert(OID_VENDOR_QOS);
    if (linux_interface_)
        oids.insert(OID_VENDOR_LINUX_INTERFACE);
    if (config_.announcedIes)
        oids.insert(OID_VENDOR_ANNOUNCED_IES);
    Bytes list;
    for (uint32_t oid : oids)
        PutU32(list, oid);
    return list;
}

// With configured capabilities, a mode is accepted when at least one pair contains it. Mode and
// encryption status arrive by separate OIDs, so each is checked alone.
bool Radio::AcceptsAuthenticationMode(uint32_t mode) const {
    if (!config_.capabilities)
        return mode <= Ndis802_11AuthModeWPA2PSK;
    return std::any_of(config_.capabilities->begin(), config_.capabilities->end(),
                       [&](const AuthEncryption& pair) { return pair.authenticationMode == mode; });
}

// Configured capabilities replace the fixed list entirely: even the disabled status is then
// refused unless a pair names it.
bool Radio::AcceptsEncryptionStatus(uint32_t status) const {
    if (!config_.capabilities)
        return std::find(std::begin(kSettableStatuses), std::end(kSettableStatuses), status) !=
               std::end(kSettableStatuses);
    return std::any_of(config_.capabilities->begin(), config_.capabilities->end(),
                       [&](const AuthEncryption& pair) { return pair.encryptionStatus == status; });
}

// Reads the first two bytes as the country and ignores the rest. A country without a regulation is
// refused and the former one stays.
bool Radio::SetRegulatory(ByteView data) {
    if (data.size() < 2)
        return false;
    std::string country(data.begin(), data.begin() + 2);
    if (!RegulationOf(country))
        return false;
    country_ = std::move(country);
    // country_ must be replaced before this, because Permitted reads it. The scan list is left
    // alone and may show forbidden channels until the next scan.
    if (const AccessPointConfig* associated = Associated(); associated && !Permitted(*associated))
        Disassociate();
    return true;
}

// Without a regulation for country_, every channel is allowed.
bool Radio::Permitted(const AccessPointConfig& accessPoint) const {
    std::optional<Regulation> regulation = RegulationOf(country_);
    return !regulation || Permits(*regulation, accessPoint.channel);
}

// Encodes the permitted access points as they are now and counts one beacon for each one listed.
void Radio::Scan() {
    std::vector<BssidEntry> entries;
    for (const AccessPointConfig& accessPoint : in_reach_) {
        if (Permitted(accessPoint))
            entries.push_back(ToBssidEntry(accessPoint));
    }
    scan_list_ = EncodeBssidList(entries);
    counters_.CountBeacons(entries.size());
    ++scans_;
}

// Picks the access point first, then ends an association with a different one, and only then tests
// the key. A switch that fails on the key therefore leaves the radio disconnected. The pointers
// into in_reach_ stay good because nothing called here changes that vector.
void Radio::Associate(const Bytes& ssid) {
    const AccessPointConfig* target = nullptr;
    const AccessPointConfig* refusing = nullptr;  // the strongest whose kind or privacy differs
    for (const AccessPointConfig& candidate : in_reach_) {
        if (candidate.ssid != ssid || (wanted_bssid_ && candidate.bssid != *wanted_bssid_) ||
            !Permitted(candidate)) {
            continue;
        }
        // The reference selects which of the two pointers this candidate competes for. Only a
        // strictly stronger signal replaces the best so far: -45 beats -60, while of two at -50
        // the earlier in in_reach_ stays.
        const AccessPointConfig*& best = CanJoin(candidate) ? target : refusing;
        if (!best || candidate.rssi > best->rssi)
            best = &candidate;
    }
    if (associated_ && (!target || target->bssid != *associated_))
        Disassociate();
    if (!target) {
        // CanJoin failed, so if the kind matches it was the privacy that differed, which counts as
        // a reject; a different kind counts as a mismatch. With no candidate of that SSID at all,
        // nothing is counted.
        if (refusing && IsOfKind(*refusing))
            counters_.CountAssociationReject();
        else if (refusing)
            counters_.CountApMismatch();
        return;
    }
    // Counted before the key test, so a join refused for its key counts its beacon too.
    counters_.CountBeacons(1);
    // An access point without a key accepts whatever key the station holds.
    if (!target->key.empty() && target->key != network_key_) {
        counters_.CountAuthenticationReject();
        // The handshake fails: no association, and the access point's refusal is indicated.
        events_(
            GavexAdptEvt_MediaSpecificIndication,
            EncodeAuthenticationIndication(target->bssid, NDIS_802_11_AUTH_REQUEST_PAIRWISE_ERROR));
        return;
    }
    // Joining the same access point again keeps the rate; any other join starts at 0.
    if (associated_ != target->bssid)
        receive_rate_ = 0;
    associated_ = target->bssid;
    events_(GavexAdptEvt_MediaConnect, {});
}

// Raises the event only when an association was held, so callers need not check and no disconnect
// is reported twice.
void Radio::Disassociate() {
    if (!associated_)
        return;
    associated_.reset();
    events_(GavexAdptEvt_MediaDisconnect, {});
}

// Only the opposite mode excludes an access point; a mode that is neither of the two named here
// admits both kinds.
bool Radio::IsOfKind(const AccessPointConfig& accessPoint) const {
    return accessPoint.infrastructure ? infrastructure_mode_ != Ndis802_11IBSS
                                      : infrastructure_mode_ != Ndis802_11Infrastructure;
}

// Privacy must match both ways: an open access point is not joined while encryption is on, nor a
// private one while it is off.
bool Radio::CanJoin(const AccessPointConfig& accessPoint) const {
    bool encrypting = encryption_status_ != Ndis802_11EncryptionDisabled;
    return IsOfKind(accessPoint) && encrypting == accessPoint.privacy;
}

// Looks the access point up by BSSID each time, since a stored pointer would dangle once in_reach_
// grows or shrinks. The result must not be kept past the lock.
const AccessPointConfig* Radio::Associated() const {
    if (!associated_)
        return nullptr;
    auto found = std::find_if(
        in_reach_.begin(), in_reach_.end(),
        [&](const AccessPointConfig& candidate) { return candidate.bssid == *associated_; });
    return found == in_reach_.end() ? nullptr : &*found;
}

// The BSSID is the identity. Replacing the associated access point keeps the association without
// an event, and its new signal and rates apply from the next query or traffic.
void Radio::PutAccessPoint(const AccessPointConfig& accessPoint) {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(
        in_reach_.begin(), in_reach_.end(),
        [&](const AccessPointConfig& candidate) { return candidate.bssid == accessPoint.bssid; });
    if (found == in_reach_.end()) {
        in_reach_.push_back(accessPoint);
    } else {
        *found = accessPoint;
    }
}

bool Radio::LoseAccessPoint(const MacAddress& bssid) {
    std::lock_guard lock(mutex_);
    auto found =
        std::find_if(in_reach_.begin(), in_reach_.end(),
                     [&](const AccessPointConfig& candidate) { return candidate.bssid == bssid; });
    if (found == in_reach_.end())
        return false;
    // The disconnect is reported while the entry still exists. Disassociate does not alter
    // in_reach_, so the iterator remains good for the erase.
    if (associated_ == bssid)
        Disassociate();
    in_reach_.erase(found);
    return true;
}

// Traffic is counted even without a link; the counters decide what a null link means.
void Radio::Carry(const test::Traffic& traffic) {
    std::lock_guard lock(mutex_);
    const AccessPointConfig* link = Associated();
    counters_.Carry(traffic, link, config_.noiseFloor, config_.rtsThreshold,
                    encryption_status_ != Ndis802_11EncryptionDisabled);
    // The same SNR limit decides in LinkCounters::Receive whether frames get through, so lost
    // frames do not change the rate.
    if (link && traffic.direction == test::Direction::Receive && traffic.frames > 0 &&
        link->rssi - config_.noiseFloor >= kUsableSnr)
        receive_rate_ = NegotiatedRate(*link, config_.ht);
}

// All fields are copied under one lock, so they belong to the same moment. The initializers are
// positional and must follow the order of the fields in RadioStatus.
test::RadioStatus Radio::Status() const {
    std::lock_guard lock(mutex_);
    return {associated_,        scans_,        infrastructure_mode_, authentication_mode_,
            encryption_status_, announced_ies_};
}

}  // namespace driver
