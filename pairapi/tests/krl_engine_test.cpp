// The engine and its EAP mode against the simulated radio, without a registrar at the other end:
// run-mode selection, scans without candidates, association timeouts, the order in which
// candidates are tried, refused access-point entries, and an engine released from inside its own
// event.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "eng_fsm_eap.h"
#include "engine_fixture.h"
#include "krl_attr_items.h"
#include "krl_pin.h"
#include "win32/tick.h"

namespace {

const std::string kMac = "02:00:00:00:00:01";

// Runs engines and enrollees on the simulated adapter. A test first describes the access points in
// the air with StartRadio, then takes scan entries or scripts the other side where it needs them.
// Several tests call TearDown themselves to start a new radio within the same test, so it has to
// bear being called again by the framework at the end.
class KrlEngineTest : public EngineFixture {
protected:
    void StartRadio(const std::string& access_points) {
        StartWithAdapter(EngineAdapterSection(kMac) + access_points);
    }

    std::vector<ComPtr<IKrlAttrList>> WpsScan() {
        // The list is refreshed before it is read. A null enumerator yields an empty vector, so
        // callers check the size before they index it.
        EXPECT_EQ(adapter_->RefreshApScanlist(), S_OK);
        ComPtr<IKrlAttrListEnum> scan;
        EXPECT_EQ(adapter_->GetApScanlist(VARIANT_TRUE, scan.Put()), S_OK);
        std::vector<ComPtr<IKrlAttrList>> entries;
        for (ComPtr<IKrlAttrList> entry; scan && scan->GetNext(entry.Put()) == S_OK && entry;) {
            entries.push_back(entry);
        }
        return entries;
    }

    void TearDown() override {
        // The sink's lambda holds a pointer to this fixture, so it is taken out before the base
        // class takes the adapter down.
        driver::test::SetFrameSink(kAdapter, nullptr);
        EngineFixture::TearDown();
    }

    // The access point 02:00:00:00:01:01 answers an EAPOL-Start with an identity request and the
    // identity with WSC_Start, so that an enrollee sends M1; the frames sent are kept in sent_.
    void AnswerUpToM1() {
        // The 14-byte Ethernet header: the adapter's address as destination, the access point's as
        // source, and 0x888E for EAPOL. Byte 14 of a frame is therefore the first byte of the
        // EAPOL packet.
        const driver::Bytes header = {0x02, 0, 0, 0,    0,    0x01, 0x02,
                                      0,    0, 0, 0x01, 0x01, 0x88, 0x8E};
        auto frame = [&](std::initializer_list<BYTE> eapol) {
            driver::Bytes bytes = header;
            bytes.insert(bytes.end(), eapol);
            return bytes;
        };
        // EAPOL version 1, type 0 and body length 5, then an EAP request with id 1, length 5 and
        // type 1, identity.
        identity_request_ = frame({1, 0, 0, 5, 1, 1, 0, 5, 1});
        // The body is 14 bytes: an EAP request with id 2 and the expanded type 254, the vendor id
        // 00 37 2A, the vendor type 1, then the opcode 1 for WSC_Start and no flags. Both length
        // fields must follow when bytes are added.
        wsc_start_ = frame({1, 0, 0, 14, 1, 2, 0, 14, 254, 0x00, 0x37, 0x2A, 0, 0, 0, 1, 1, 0});
        ASSERT_TRUE(driver::test::SetFrameSink(kAdapter, [this](driver::ByteView sent) {
            sent_.Add({sent.begin(), sent.end()});
            // Byte 15 is the EAPOL packet type. The size test comes first, so a shorter frame is
            // recorded but never read past its end.
            if (sent.size() > 15 && sent[15] == 1)  // EAPOL-Start
                driver::test::ReceiveFrame(kAdapter, identity_request_);
            // EAPOL type 0 carries EAP; byte 18 is the EAP code, where 2 is a response, and byte
            // 22 is its type, where 1 is identity. M1 has type 254 and so gets no answer.
            if (sent.size() > 22 && sent[15] == 0 && sent[18] == 2 && sent[22] == 1)  // identity
                driver::test::ReceiveFrame(kAdapter, wsc_start_);
        }));
    }

    const std::u16string kAdapter =
        u"{" + std::u16string(kEngineAdapterGuid.begin(), kEngineAdapterGuid.end()) + u"}";
    driver::Bytes identity_request_, wsc_start_;
    Recorded<driver::Bytes> sent_;

    // The scan entry of a PIN access point in reach, under an SSID that no access point uses.
    ComPtr<IKrlAttrList> UnreachableEntry() {
        ScElement pin;
        StartRadio(AccessPointSection("02:00:00:00:01:01", "Home", &pin));
        std::vector<ComPtr<IKrlAttrList>> scan = WpsScan();
        EXPECT_EQ(scan.size(), 1u);
        // An EXPECT does not leave the function, so the empty scan must be caught here before
        // scan[0] is read; callers test for null.
        if (scan.empty())
            return {};
        // The access point is announced as "Home" and only the SSID in the entry is replaced, so
        // the rest of the entry stays that of a real access point, while an association with
        // "Nowhere" finds no partner.
        LONG index = -1;
        EXPECT_EQ(scan[0]->FindItemIndex(0, KrlAttr_SSID, &index), S_OK);
        ComVariant ssid;
        ssid.Get().vt = VT_BSTR;
        ssid.Get().bstrVal = SysAllocString(u"Nowhere");
        EXPECT_EQ(scan[0]->SetIndex(index, KrlAttr_SSID, ssid.Get()), S_OK);
        return scan[0];
    }

    // The SSIDs of the candidates an enrollee run of `password_id` tries, in order, and how many
    // announce that password.
    std::vector<std::u16string> Candidates(WORD password_id, int* matching) {
        EXPECT_EQ(adapter_->RefreshApScanlist(), S_OK);
        ComPtr<IKrlAttrListEnum> scan;
        EXPECT_EQ(adapter_->GetApScanlist(VARIANT_TRUE, scan.Put()), S_OK);
        ComPtr<IKrlAttrListEnum> ordered =
            CEngFsmEap::OrderCandidates(scan.Get(), password_id, matching);
        std::vector<std::u16string> ssids;
        for (ComPtr<IKrlAttrList> entry; ordered->GetNext(entry.Put()) == S_OK && entry;) {
            ssids.push_back(TextItem(entry.Get(), KrlAttr_SSID));
        }
        return ssids;
    }
};

TEST_F(KrlEngineTest, StopBeforeAnyStartFiresInitializingOnly) {
    StartRadio("");
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    ASSERT_EQ(engine->Stop(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_Initializing));
    engine.Reset();  // waits for the engine thread, which handled everything queued
    EXPECT_EQ(events_->Numbers(), std::vector<int>{KrlEngEvt_Initializing});
}

TEST_F(KrlEngineTest, ScanWithoutActiveRegistrarFindsNoCandidateAndScansAgain) {
    ScElement idle;
    // The access point is in reach but no registrar is active on it, so the scan succeeds and
    // yields no candidate.
    idle.selected_registrar = false;
    StartRadio(AccessPointSection("02:00:00:00:01:01", "Idle", &idle));
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForCount(KrlEngEvt_ScanningForAps, 2));
    const std::vector<int> expected = {KrlEngEvt_Initializing, KrlEngEvt_Starting,
                                       KrlEngEvt_ScanningForAps, KrlEngEvt_NoCandidateApsFound,
                                       KrlEngEvt_ScanningForAps};
    std::vector<int> seen = events_->Numbers();
    // The engine goes on scanning, so events past the expected ones may be there; min keeps resize
    // from padding a shorter list with zeros.
    seen.resize(std::min(seen.size(), expected.size()));
    EXPECT_EQ(seen, expected);
}

// The associations the adapter started with the access point of `ssid` so far.
size_t AssociationsWith(const std::string& ssid) {
    // The OID by which a driver is told the SSID to join, so its records are counted as
    // association attempts.
    constexpr uint32_t kOidSsid = 0x0D010102;
    size_t count = 0;
    for (const driver::Bytes& record : OidSets(kOidSsid)) {
        // A record starts with a four-byte length in little-endian order, followed by the SSID. An
        // SSID has at most 32 bytes, so the first length byte is enough: for "Nowhere" it is 7,
        // and bytes 4 to 10 hold the name.
        if (record.size() >= 4 + ssid.size() && static_cast<size_t>(record[0]) == ssid.size() &&
            std::equal(ssid.begin(), ssid.end(), record.begin() + 4)) {
            ++count;
        }
    }
    return count;
}

// An access point that never associates: the attempt fails after one legacy retry when the
// adapter's driver is below NDIS 6 and the fallback is on, at once without it, and is tried
// again.
TEST_F(KrlEngineTest, AccessPointThatNeverAssociatesFailsAndIsTriedAgain) {
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback ? "legacy fallback" : "no fallback");
        ComPtr<IKrlAttrList> nowhere = UnreachableEntry();
        ASSERT_TRUE(nowhere);
        // A new recorder for each pass, so that event positions and counts begin at zero again.
        events_ = CEngineRecorder::Create();
        ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
        ASSERT_EQ(engine->SetFeatureValue(KrlEngFeatureType_ApAssociateTimeout, 300), S_OK);
        ASSERT_EQ(engine->SetFeatureValue(KrlEngFeatureType_AutoLegacyAssociate, fallback), S_OK);
        ASSERT_EQ(engine->SetAp(nowhere.Get()), S_OK);
        // Taken at the first failure only: the engine selects the access point again, and its next
        // attempt would raise the count.
        size_t attempts_before_failure = 0;
        events_->on_event = [&](KrlEngineEvents event, LONG) {
            if (event == KrlEngEvt_AssociationFailed && attempts_before_failure == 0)
                attempts_before_failure = AssociationsWith("Nowhere");
        };
        ASSERT_EQ(engine->Start(), S_OK);
        ASSERT_TRUE(events_->WaitForCount(KrlEngEvt_Associating, 2));
        // No ScanningForAps appears, because SetAp gave the engine its access point.
        const std::vector<int> expected = {KrlEngEvt_Initializing,      KrlEngEvt_Starting,
                                           KrlEngEvt_SelectedAp,        KrlEngEvt_Associating,
                                           KrlEngEvt_AssociationFailed, KrlEngEvt_SelectedAp,
                                           KrlEngEvt_Associating};
        std::vector<int> seen = events_->Numbers(false);
        seen.resize(std::min(seen.size(), expected.size()));
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(events_->events.Items()[2].text, u"Nowhere");
        // With the fallback, one normal and one legacy association precede the failure, which
        // makes 2; without it there is 1.
        EXPECT_EQ(attempts_before_failure, fallback ? 2u : 1u);
        // The handler refers to a local declared after engine, which would be destroyed first;
        // Reset ends the engine's thread while the local still exists. The adapter is taken down
        // only after that.
        engine.Reset();
        TearDown();
    }
}

// A run that ended leaves no timer behind: its overall protocol timer reports nothing after
// the run's own final failure.
TEST_F(KrlEngineTest, RunEndedByAFinalFailureReportsNothingAfterIt) {
    struct Case {
        const char* name;
        KrlEngineMode mode;
        DWORD protocol_timeout;  // ms; beyond the 3000 ms scan where the run scans
        std::vector<int> expected;
    };
    // In the first row the scan takes 3000 of the 3400 ms, so about 400 ms are left on the
    // protocol timer when the run fails; in the second at most 300 ms are left.
    const std::vector<Case> cases = {
        {"two push-button access points",
         KrlEngMode_JoinNetworkPushbutton,
         3400,
         {KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_ScanningForAps,
          KrlEngEvt_MultipleApsInPbMode, KrlEngEvt_ProtocolFailed}},
        {"setup-locked client access point",
         KrlEngMode_DiscoverAp,
         300,
         {KrlEngEvt_Initializing, KrlEngEvt_Starting, KrlEngEvt_SelectedAp,
          KrlEngEvt_ApInSetupLockedState, KrlEngEvt_ProtocolFailed}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ScElement first, second;
        // The same two access points serve both rows. Different UUIDs make them two devices and
        // not two bands of one; the lock on the first counts only in the second row, since the
        // first row ends on finding two.
        first.password_id = second.password_id = KrlDevicePasswordID_PushButton;
        second.uuid_e = std::string(32, '2');
        first.setup_locked = true;
        StartRadio(AccessPointSection("02:00:00:00:01:01", "A", &first) +
                   AccessPointSection("02:00:00:00:02:01", "B", &second));
        events_ = CEngineRecorder::Create();
        ComPtr<IKrlEngine2> engine = CreateEngine(row.mode);
        ASSERT_EQ(engine->SetFeatureValue(KrlEngFeatureType_ProtocolTimeout,
                                          static_cast<LONG>(row.protocol_timeout)),
                  S_OK);
        if (row.mode == KrlEngMode_DiscoverAp) {
            std::vector<ComPtr<IKrlAttrList>> scan = WpsScan();
            ASSERT_EQ(scan.size(), 2u);
            ASSERT_EQ(engine->SetAp(scan[0].Get()), S_OK);
        }
        ASSERT_EQ(engine->Start(), S_OK);
        ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolFailed));
        // Longer than the protocol timeout has left to run.
        EXPECT_FALSE(
            events_->WaitForEvent(KrlEngEvt_ProtocolTimeout, std::chrono::milliseconds(800)));
        EXPECT_EQ(events_->Numbers(false), row.expected);
        engine.Reset();
        TearDown();
    }
}

// The overall protocol timer ends a run in the middle of an exchange: the protocol is stopped
// there, before the client hears of the timeout, so no late result of it can follow the failure.
TEST_F(KrlEngineTest, ProtocolTimeoutStopsTheRunningProtocol) {
    ScElement pin;
    StartRadio(AccessPointSection("02:00:00:00:01:01", "Home", &pin));
    std::vector<ComPtr<IKrlAttrList>> scan = WpsScan();
    ASSERT_EQ(scan.size(), 1u);
    AnswerUpToM1();  // and then nothing: the run waits for M2
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    ASSERT_EQ(engine->SetFeatureValue(KrlEngFeatureType_ProtocolTimeout, 500), S_OK);
    ASSERT_EQ(engine->SetAp(scan[0].Get()), S_OK);
    // Looks for the two traces in order: the search for the end of StopProtocol starts at the
    // timeout line, so a stop traced earlier does not count.
    const auto stopped_after_timeout = [this] {
        const std::vector<std::u16string> lines = recorder_->traces.Items();
        const auto timeout = std::find(lines.begin(), lines.end(),
                                       u"KRLAPI: Protocol failed due to Protocol timeout\n");
        return timeout != lines.end() &&
               std::find(timeout, lines.end(), u"WSCPROTO: Exiting StopProtocol()\n") !=
                   lines.end();
    };
    // Written by the event handler and read on the test's thread, hence atomic. The traces are
    // examined inside the event itself; checked afterwards, they could not show that the stop came
    // before the client was told.
    std::atomic<bool> stopped_when_told{false};
    events_->on_event = [&](KrlEngineEvents event, LONG) {
        if (event == KrlEngEvt_ProtocolTimeout)
            stopped_when_told = stopped_after_timeout();
    };
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolFailed));
    EXPECT_TRUE(stopped_when_told);
    EXPECT_EQ(events_->Numbers(false).back(), KrlEngEvt_ProtocolFailed);
}

// A second Start begins a new run: none of the first run's timers reaches it, so its protocol
// timer ends it, once, no sooner than its own protocol timeout after its start.
TEST_F(KrlEngineTest, RestartedRunStartsWithoutTheFirstRunsTimers) {
    constexpr DWORD kProtocolTimeout = 1000;
    ComPtr<IKrlAttrList> nowhere = UnreachableEntry();
    ASSERT_TRUE(nowhere);
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    ASSERT_EQ(engine->SetFeatureValue(KrlEngFeatureType_ApAssociateTimeout, 300), S_OK);
    // Without the fallback the first attempt fails after 300 ms, which leaves about 700 ms on the
    // first run's protocol timer when the second run starts.
    ASSERT_EQ(engine->SetFeatureValue(KrlEngFeatureType_AutoLegacyAssociate, 0), S_OK);
    ASSERT_EQ(engine->SetFeatureValue(KrlEngFeatureType_ProtocolTimeout, kProtocolTimeout), S_OK);
    ASSERT_EQ(engine->SetAp(nowhere.Get()), S_OK);
    DWORD timed_out = 0;
    events_->on_event = [&](KrlEngineEvents event, LONG) {
        if (event == KrlEngEvt_ProtocolTimeout && timed_out == 0)
            timed_out = GetTickCount();
    };
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_AssociationFailed));  // 300 ms into the run
    // Read before Start, so the measured span includes the call and cannot come out shorter than
    // the new run's own time.
    const DWORD restarted = GetTickCount();
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForEvent(KrlEngEvt_ProtocolFailed));
    // A timer left from the first run would fire about 700 ms after the restart and miss the 1000
    // ms. The unsigned subtraction stays right when the tick count wraps.
    EXPECT_GE(timed_out - restarted, kProtocolTimeout);
    EXPECT_FALSE(
        events_->WaitForCount(KrlEngEvt_ProtocolTimeout, 2, std::chrono::milliseconds(800)));
    EXPECT_EQ(events_->Numbers(false).back(), KrlEngEvt_ProtocolFailed);
}

TEST_F(KrlEngineTest, CandidatesAnnouncingTheModesPasswordComeFirstLaterEntriesFirst) {
    ScElement push, pin;
    push.password_id = KrlDevicePasswordID_PushButton;
    ScElement idle;
    idle.selected_registrar = false;
    // The access points are listed as A, B, Off, C. For the PIN password, B and C match and come
    // first in reverse, C then B, followed by A; for push-button only A matches, and C and B
    // follow it in reverse. Off has no active registrar and is left out.
    StartRadio(AccessPointSection("02:00:00:00:01:01", "A", &push) +
               AccessPointSection("02:00:00:00:02:01", "B", &pin) +
               AccessPointSection("02:00:00:00:03:01", "Off", &idle) +
               AccessPointSection("02:00:00:00:04:01", "C", &pin));
    int matching = 0;
    EXPECT_EQ(Candidates(KrlDevicePasswordID_Default, &matching),
              (std::vector<std::u16string>{u"C", u"B", u"A"}));
    EXPECT_EQ(matching, 2);
    EXPECT_EQ(Candidates(KrlDevicePasswordID_PushButton, &matching),
              (std::vector<std::u16string>{u"A", u"C", u"B"}));
    EXPECT_EQ(matching, 1);
}

TEST_F(KrlEngineTest, PushButtonAccessPointOnTwoBandsCountsOnce) {
    struct Case {
        int second_channel;
        std::string second_uuid;
        int matching;
    };
    const std::string uuid = ScElement().uuid_e;
    // Two entries count as one device only with the same UUID on different bands: channels 1 and
    // 36 with one UUID give 1, two entries on channel 1 give 2, and so do two UUIDs on 1 and 36.
    for (const Case& row :
         {Case{36, uuid, 1}, Case{1, uuid, 2}, Case{36, std::string(32, '2'), 2}}) {
        SCOPED_TRACE(row.second_channel);
        ScElement first, second;
        first.password_id = second.password_id = KrlDevicePasswordID_PushButton;
        second.uuid_e = row.second_uuid;
        StartRadio(AccessPointSection("02:00:00:00:01:01", "A", &first, 1) +
                   AccessPointSection("02:00:00:00:02:01", "A5", &second, row.second_channel));
        int matching = 0;
        Candidates(KrlDevicePasswordID_PushButton, &matching);
        EXPECT_EQ(matching, row.matching);
        TearDown();
    }
}

TEST_F(KrlEngineTest, AccessPointEntryWithShortMacIsRefused) {
    StartRadio("");
    ComPtr<IKrlAttrList> entry;
    ASSERT_EQ(api_->CreateAttrList(entry.Put()), S_OK);
    // One byte short of a MAC address. The engine and the enrollee both refuse the entry when it
    // is set, before anything is started.
    const BYTE mac[5] = {2, 0, 0, 0, 1};
    AddBytesItem(entry.Get(), KrlAttr_MACAddress, mac, sizeof mac);

    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    EXPECT_EQ(engine->SetAp(entry.Get()), E_INVALIDARG);
    ComPtr<IKrlSupplicant> enrollee;
    ASSERT_EQ(api_->CreateSupplicant(adapter_.Get(), nullptr, KrlSuppType_Enrollee, enrollee.Put()),
              S_OK);
    EXPECT_EQ(enrollee->SetAp(entry.Get()), E_INVALIDARG);
    // Without an access point the enrollee starts nothing.
    EXPECT_EQ(enrollee->StartProtocol(), E_FAIL);
}

TEST_F(KrlEngineTest, ReleasingTheLastReferenceInsideAnEngineEventEndsTheEngine) {
    StartRadio("");
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    // The pointer now stands for the only reference, so the Release in the handler is the last
    // one, and the engine must not wait there for the thread it is running on.
    IKrlEngine2* last = engine.Detach();
    events_->on_event = [&](KrlEngineEvents event, LONG) {
        if (event == KrlEngEvt_Initializing)
            last->Release();  // on the engine thread
    };
    ASSERT_EQ(last->Start(), S_OK);
    EXPECT_TRUE(recorder_->WaitForTraceStartingWith(u"KRLAPI: ~KrlEngine completed"));
}

TEST_F(KrlEngineTest, EngineArgumentChecks) {
    StartRadio("");
    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);  // listener set
    ComPtr<CEngineRecorder> other = CEngineRecorder::Create();
    // A listener that is set is not replaced; it has to be cleared with null first.
    EXPECT_EQ(engine->SetListener(other.Get()), KrlError_Failure);
    EXPECT_EQ(engine->SetListener(nullptr), S_OK);
    EXPECT_EQ(engine->SetListener(other.Get()), S_OK);

    EXPECT_EQ(engine->SetFeatureValue(KrlEngFeatureType_None, 1), E_FAIL);
    // 5 reads back as 1, so this feature acts as an on/off switch.
    EXPECT_EQ(engine->SetFeatureValue(KrlEngFeatureType_AutoLegacyAssociate, 5), S_OK);
    LONG value = 0;
    EXPECT_EQ(engine->GetFeatureValue(KrlEngFeatureType_AutoLegacyAssociate, &value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(engine->GetFeatureValue(KrlEngFeatureType_ApProtocolTimeout, &value), S_OK);
    EXPECT_EQ(value, 120000);
    EXPECT_EQ(engine->GetFeatureValue(KrlEngFeatureType_ApProtocolTimeout, nullptr), E_POINTER);

    ComPtr<IKrlAttrList> message;
    EXPECT_EQ(engine->GetProtocolMsg(KrlMsgType_M1, message.Put()), E_FAIL);  // no run yet
    EXPECT_EQ(engine->SetMsgOtherAttributes(KrlMsgType_WSC_ACK, VARIANT_FALSE, nullptr),
              E_INVALIDARG);
    // A null list is accepted for M1, while WSC_ACK was refused with the same null list.
    EXPECT_EQ(engine->SetMsgOtherAttributes(KrlMsgType_M1, VARIANT_TRUE, nullptr), S_OK);
    ComBstr name;
    // Before a run the name is empty and the call still succeeds.
    ASSERT_EQ(engine->GetProtocolUpnpDeviceName(name.Put()), S_OK);
    EXPECT_EQ(name.View(), u"");
}

TEST_F(KrlEngineTest, EnrolleeArgumentChecks) {
    StartRadio("");
    ComPtr<IKrlSupplicant> created;
    ASSERT_EQ(api_->CreateSupplicant(adapter_.Get(), nullptr, KrlSuppType_Enrollee, created.Put()),
              S_OK);
    ComPtr<IKrlSupplicant2> enrollee;
    ASSERT_EQ(created->QueryInterface(IidOf<IKrlSupplicant2>, enrollee.PutVoid()), S_OK);
    struct CSupplicantSink final : ComObject<CSupplicantSink, IKrlSupplicantListener> {
        HRESULT OnKrlSupplicantEvent(KrlSupplicantEvent, LONG, BSTR) override { return S_OK; }
    };
    ComPtr<CSupplicantSink> first = CSupplicantSink::Create(), second = CSupplicantSink::Create();
    // Unlike the engine, the enrollee refuses a null listener, so a listener once set cannot be
    // cleared this way.
    EXPECT_EQ(enrollee->SetListener(nullptr), E_INVALIDARG);
    EXPECT_EQ(enrollee->SetListener(first.Get()), S_OK);
    EXPECT_EQ(enrollee->SetListener(second.Get()), E_FAIL);

    ComPtr<IKrlAttrList> message;
    EXPECT_EQ(enrollee->GetProtocolMsg(KrlMsgType_WSC_ACK, message.Put()), E_INVALIDARG);
    // M2 is a valid request before any run: the call succeeds with a null list, where the engine's
    // GetProtocolMsg fails.
    EXPECT_EQ(enrollee->GetProtocolMsg(KrlMsgType_M2, message.Put()), S_OK);
    EXPECT_FALSE(message);
    EXPECT_EQ(enrollee->SetMsgOtherAttributes(KrlMsgType_ProbeResponse, VARIANT_FALSE, nullptr),
              E_INVALIDARG);

    LONG value = -1;
    EXPECT_EQ(enrollee->SetFeatureValue(KrlSuppFeatureType_LegacyAssociate, 1), S_OK);
    EXPECT_EQ(enrollee->GetFeatureValue(KrlSuppFeatureType_LegacyAssociate, &value), S_OK);
    EXPECT_EQ(value, 1);
    // The feature set on the enrollee reaches the adapter object beneath it.
    EXPECT_TRUE(object_->LegacyAssociate());
    EXPECT_EQ(enrollee->SetFeatureValue(KrlSuppFeatureType_WpsEapolStart, 7), S_OK);
    EXPECT_EQ(enrollee->GetFeatureValue(KrlSuppFeatureType_WpsEapolStart, &value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(enrollee->SetFeatureValue(KrlSuppFeatureType_None, 1), E_FAIL);
}

// A client that releases its last reference to an enrollee inside the enrollee's own event (on
// the run's thread): the release returns and the enrollee is freed, its run stopped, without the
// run's thread waiting for itself. The access point's side is scripted: an identity request
// answers the EAPOL-Start, WSC_Start the identity, and M1 is the enrollee's first event.
TEST_F(KrlEngineTest, ReleasingTheLastEnrolleeReferenceInsideItsEventFreesIt) {
    StartRadio("");
    AnswerUpToM1();
    ComPtr<IKrlSupplicant> created;
    ASSERT_EQ(api_->CreateSupplicant(adapter_.Get(), nullptr, KrlSuppType_Enrollee, created.Put()),
              S_OK);
    ComPtr<IKrlAttrList> ap;
    ASSERT_EQ(api_->CreateAttrList(ap.Put()), S_OK);
    const BYTE mac[6] = {0x02, 0, 0, 0, 0x01, 0x01};
    AddBytesItem(ap.Get(), KrlAttr_MACAddress, mac, sizeof mac);
    ASSERT_EQ(created->SetAp(ap.Get()), S_OK);
    ComBstr pin(u"12345670");
    ASSERT_EQ(created->SetPin(pin.Get()), S_OK);

    struct CReleasingSink final : ComObject<CReleasingSink, IKrlSupplicantListener> {
        HRESULT OnKrlSupplicantEvent(KrlSupplicantEvent, LONG, BSTR) override {
            // The sink may be called again for later events; exchange clears the pointer first, so
            // the reference is released just once.
            if (IKrlSupplicant* last = std::exchange(supplicant, nullptr))
                last->Release();
            return S_OK;
        }
        IKrlSupplicant* supplicant = nullptr;
    };
    ComPtr<CReleasingSink> sink = CReleasingSink::Create();
    ASSERT_EQ(created->SetListener(sink.Get()), S_OK);
    ASSERT_EQ(created->StartProtocol(), S_OK);
    // The sink gets the last reference only after the calls that still need created, and before
    // the connect event below that sets the exchange going, so the first event finds the pointer
    // in place.
    sink->supplicant = created.Detach();
    ASSERT_TRUE(driver::test::RaiseAdapterEvent(kAdapter, driver::GavexAdptEvt_MediaConnect));
    EXPECT_TRUE(recorder_->WaitForTraceStartingWith(u"KRLAPI: ~CKrlEnrollee completed"));
}

// The attributes a client gives the engine for M1 reach the M1 that goes out.
TEST_F(KrlEngineTest, MessageExtrasSetOnTheEngineGoIntoItsMessages) {
    ScElement pin;
    StartRadio(AccessPointSection("02:00:00:00:01:01", "Home", &pin));
    std::vector<ComPtr<IKrlAttrList>> scan = WpsScan();
    ASSERT_EQ(scan.size(), 1u);
    AnswerUpToM1();
    ComPtr<IKrlAttrList> extras;
    ASSERT_EQ(api_->CreateAttrList(extras.Put()), S_OK);
    AddTextItem(extras.Get(), KrlAttr_SSID, u"ExtraNet");

    ComPtr<IKrlEngine2> engine = CreateEngine(KrlEngMode_JoinNetworkPin);
    ASSERT_EQ(engine->SetMsgOtherAttributes(KrlMsgType_M1, VARIANT_FALSE, extras.Get()), S_OK);
    ASSERT_EQ(engine->SetAp(scan[0].Get()), S_OK);
    ASSERT_EQ(engine->Start(), S_OK);
    // M1: its Message Type attribute (0x1022) is 0x04.
    const driver::Bytes m1_type = {0x10, 0x22, 0x00, 0x01, 0x04};
    auto find = [](const driver::Bytes& bytes, const driver::Bytes& part) {
        return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
    };
    ASSERT_TRUE(
        sent_.WaitForItem([&](const driver::Bytes& frame) { return find(frame, m1_type); }));
    // The SSID attribute 0x1045 with length 8, the eight letters of ExtraNet.
    const driver::Bytes tlv = {0x10, 0x45, 0x00, 0x08, 'E', 'x', 't', 'r', 'a', 'N', 'e', 't'};
    for (const driver::Bytes& frame : sent_.Items()) {
        if (find(frame, m1_type)) {
            EXPECT_TRUE(find(frame, tlv));
        }
    }
    engine->Stop();
}

TEST(KrlPinTest, ChecksumDigitOfKnownPins) {
    struct Case {
        DWORD pin7;
        DWORD digit;
    };
    // The digits at odd places count three times, the others once, and the check digit fills the
    // sum up to a multiple of ten: 4714812 gives 3 * (4+1+8+2) + (7+4+1) = 57, so 3. Shorter
    // numbers count as padded with zeros on the left, so 1 gives the sum 3 and the digit 7.
    for (const Case& row :
         {Case{1234567, 0}, Case{0, 0}, Case{1, 7}, Case{9999999, 5}, Case{4714812, 3}}) {
        EXPECT_EQ(PinChecksum(row.pin7), row.digit) << row.pin7;
    }
}

TEST(KrlPinTest, GeneratedPinsAreEightDigitsWithTheirChecksum) {
    for (int i = 0; i < 200; ++i) {
        const SecureText secret = GenerateEnrolleePin();
        // The view points into secret, which therefore has to live as long as pin is used.
        const std::u16string_view pin = secret.View();
        ASSERT_EQ(pin.size(), 8u);
        // Eight digits fit a DWORD. number / 10 drops the check digit and leaves the seven it is
        // computed from, and number % 10 is the check digit itself; 12345670 splits into 1234567
        // and 0.
        DWORD number = 0;
        for (char16_t digit : pin) {
            ASSERT_TRUE(digit >= u'0' && digit <= u'9');
            number = number * 10 + (digit - u'0');
        }
        EXPECT_EQ(PinChecksum(number / 10), number % 10) << std::string(pin.begin(), pin.end());
    }
}

}  // namespace
