// The adapter object against the simulated driver: listeners and cookies, the OID pass-through,
// blocking and reopening the upper protocols, the relays from the link, and the release.
#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

#include "api_fixture.h"
#include "com/safearray.h"
#include "driver/ndis_wlan.h"
#include "driver/test_hooks.h"
#include "driverif/channel_protocol.h"
#include "krl_attr_codec.h"
#include "supp_link_state.h"

namespace {

// Checks the adapter object against the simulated driver from both ends: calls go in through the
// client interface or object_, and the outcome is read from the request log, a replaced OID
// handler or frame sink, and the recorder. StartWithAdapter brings up the API and the adapter in
// one go; the last test takes two steps, because its handler must be in place before the adapter
// first reads the driver. The request log grows until it is cleared, so later expectations include
// earlier requests. Frames and events are waited for, since they may arrive after the call that
// causes them has returned.
constexpr uint32_t kTestOid = 0xFF000100;
// Serves two tests: the release is expected to set it once, and OversizedLists places it where a
// bounded read does not reach.
constexpr uint32_t kSetupOid = 0xFF240001;

// Remembers the data of every set and answers queries of kTestOid with eight bytes.
class RecordingOids final : public driver::OidHandler {
public:
    std::optional<driver::Bytes> Query(uint32_t oid) override {
        if (oid == kTestOid)
            return driver::Bytes{1, 2, 3, 4, 5, 6, 7, 8};
        return std::nullopt;
    }
    // The OID is not looked at, so a set of any OID replaces the remembered data. A test should
    // read Last right after the call it checks.
    bool Set(uint32_t, driver::ByteView data) override {
        std::lock_guard lock(mutex_);
        last_.assign(data.begin(), data.end());
        return true;
    }
    // Returns a copy made under the lock, so a later Set on another thread cannot change what the
    // test compares.
    driver::Bytes Last() {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    std::mutex mutex_;
    driver::Bytes last_;
};

class KrlAdapterTest : public ApiFixture {};

// The maker's driver answering the supported-OID list and the BSS list with `bytes` bytes each,
// more than the adapter offers: the setup OID stands at the list's end.
class OversizedLists final : public driver::OidHandler {
public:
    // The size must be at least 4, because the supported-OID answer gets the setup OID written
    // into its last four bytes.
    explicit OversizedLists(size_t bytes) : bytes_(bytes) {}
    std::optional<driver::Bytes> Query(uint32_t oid) override {
        // Without this answer the adapter would not take the driver for the maker's. The bytes are
        // 0x17EC with the low byte first.
        if (oid == driver::OID_VENDOR_DRIVER_IDENTIFICATION)
            return driver::Bytes{0xEC, 0x17};
        if (oid != driver::OID_GEN_SUPPORTED_LIST && oid != driver::OID_802_11_BSSID_LIST)
            return std::nullopt;
        driver::Bytes answer(bytes_);
        // At the very end, so that only a reader of the whole answer finds it. The rest stays
        // zero, as does the complete BSS list answer.
        if (oid == driver::OID_GEN_SUPPORTED_LIST)
            std::memcpy(answer.data() + bytes_ - 4, &kSetupOid, 4);
        return answer;
    }
    bool Set(uint32_t, driver::ByteView) override { return false; }

private:
    size_t bytes_;
};

// The largest room the adapter offered in a query of `oid`.
uint32_t LargestQueryRoom(uint32_t oid) {
    // Stays 0 when the log holds no query of this OID, so an expected size also proves that the
    // query was made.
    uint32_t largest = 0;
    for (const driver::test::LoggedRequest& request : driver::test::RequestLog()) {
        const std::optional<driver::OidRequestHeader> header =
            driver::DecodeOidHeader(request.input);
        // The log mixes all kinds of requests. The header is used only if it could be decoded and
        // the request is an OID query; a set of the same OID does not count.
        if (request.code == driver::IOCTL_GAVEX_QUERY_OID && header && header->oid == oid)
            largest = std::max(largest, header->length);
    }
    return largest;
}

TEST_F(KrlAdapterTest, InitialisationOpensTheProtocolsAndReadsTheDriver) {
    StartWithAdapter();
    const std::vector<uint32_t> masks = RoutingMasks();  // after the link's own start
    ASSERT_FALSE(masks.empty());
    // Only the last mask is compared, because the link's own start has set others before it.
    EXPECT_EQ(masks.back(), 0x60u);
    EXPECT_TRUE(IssuedEvents().empty());
    EXPECT_TRUE(object_->IsNdis5Driver());
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Detected an Veltrix driver\n"));
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Driver supports wps oid: 1\n"));
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Driver ndis version: 0x501\n"));
    // Waits, unlike the checks above, since the link's lines may come later than the adapter's
    // creation.
    EXPECT_TRUE(recorder_->WaitForTraceStartingWith(u"KRIMD: "));  // the link's own lines
    ComPtr<IKrlAdapterInfo> info;
    EXPECT_EQ(adapter_->GetAdapterInfo(info.Put()), S_OK);
    EXPECT_TRUE(info);
    EXPECT_EQ(object_->AdapterRecord()->GetName(), kWirelessName);
}

// First checks the order and life of cookies on one thread, then lets eight threads add listeners
// to two adapter objects at once. Uniqueness across both objects means that the numbering is
// shared between them, not kept in each.
TEST_F(KrlAdapterTest, CookiesFollowEachOtherAndAreUniqueAcrossThreadsAndAdapters) {
    StartWithAdapter();
    ComPtr<IKrlAdapter> second = CreateFirstAdapter();
    ASSERT_TRUE(second);
    LONG first_cookie = 0, next_cookie = 0;
    ASSERT_EQ(adapter_->AddListener(recorder_.Get(), &first_cookie), S_OK);
    ASSERT_EQ(adapter_->AddListener(recorder_.Get(), &next_cookie), S_OK);
    EXPECT_EQ(next_cookie, first_cookie + 1);
    EXPECT_EQ(adapter_->RemoveListener(next_cookie + 1000), KrlError_Failure);
    EXPECT_EQ(adapter_->RemoveListener(next_cookie), S_OK);
    // A cookie is good for one removal; the second attempt is an error and not silently accepted.
    EXPECT_EQ(adapter_->RemoveListener(next_cookie), KrlError_Failure);
    EXPECT_EQ(adapter_->AddListener(nullptr, &next_cookie), E_INVALIDARG);

    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    // Sized before the threads start and never resized, so each thread can fill its own inner
    // vector without a lock.
    std::vector<std::vector<LONG>> cookies(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        IKrlAdapter* target = index % 2 ? adapter_.Get() : second.Get();
        // target and index are copied because both change or end with each turn of the loop, while
        // the thread runs on.
        threads.emplace_back([&, target, index] {
            for (int count = 0; count < kPerThread; ++count) {
                LONG cookie = 0;
                target->AddListener(recorder_.Get(), &cookie);
                cookies[index].push_back(cookie);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<LONG> unique;
    for (const auto& list : cookies)
        unique.insert(list.begin(), list.end());
    // 8 x 200 = 1600 different cookies; a single duplicate would make the set smaller.
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kPerThread));
    // 0 is what the local variable holds before the call, so finding it would mean that an
    // AddListener handed out no cookie. One such case alone would not change the set's size.
    EXPECT_FALSE(unique.count(0));
}

// Writes through the widest union member; narrower types then read the low bytes, which come first
// on a little-endian machine. Number(VT_UI2, 0x1234) thus holds the bytes 34 12.
ComVariant Number(VARTYPE type, uint64_t bits) {
    ComVariant value;
    value.Get().vt = type;
    value.Get().ullVal = bits;
    return value;
}

TEST_F(KrlAdapterTest, SetOidPassesTheBytesOfNumbersAndRefusesOtherTypes) {
    StartWithAdapter();
    auto oids = std::make_shared<RecordingOids>();
    ASSERT_TRUE(driver::test::SetOidHandler(kWirelessName, oids));
    // The variant stores only the address, so this variable has to live as long as the cases that
    // copy it.
    USHORT by_reference = 0xBEEF;
    ComVariant reference;
    reference.Get().vt = VT_BYREF | VT_UI2;
    reference.Get().puiVal = &by_reference;
    struct Case {
        const char* name;
        ComVariant value;
        HRESULT result;
        driver::Bytes bytes;
    };
    Case cases[] = {
        {"UI1", Number(VT_UI1, 0xAB), S_OK, {0xAB}},
        {"I1", Number(VT_I1, 0xFF), S_OK, {0xFF}},
        {"UI2", Number(VT_UI2, 0x1234), S_OK, {0x34, 0x12}},
        {"I4", Number(VT_I4, 0x01020304), S_OK, {4, 3, 2, 1}},
        {"R4", Number(VT_R4, 0x3F800000), S_OK, {0, 0, 0x80, 0x3F}},
        {"I8", Number(VT_I8, 0x0102030405060708), S_OK, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"UI2 by reference", reference, S_OK, {0xEF, 0xBE}},
        {"EMPTY", ComVariant(), S_OK, {}},
        {"UI8", Number(VT_UI8, 1), E_FAIL, {}},
        {"BOOL", Number(VT_BOOL, 0), E_FAIL, {}},
    };
    for (Case& c : cases) {
        // Wipes the data of the case before, so that a set that never reached the driver cannot
        // pass on old bytes.
        oids->Set(0, {});
        EXPECT_EQ(adapter_->SetOID(kTestOid, c.value.Get()), c.result) << c.name;
        if (c.result == S_OK) {
            EXPECT_EQ(oids->Last(), c.bytes) << c.name;
        }
    }
    ComVariant bytes;
    const BYTE data[] = {1, 2};
    BytesToSafeArray(data, sizeof(data), bytes.Ptr());
    // Byte arrays are refused here although GetOID takes one as its buffer. The number in the
    // trace is the variant type: VT_ARRAY (8192) + VT_UI1 (17) = 8209.
    EXPECT_EQ(adapter_->SetOID(kTestOid, bytes.Get()), E_FAIL);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(
        u"KRLAPI: ERROR: SetOid called with unsupported variant: 8209"));
}

TEST_F(KrlAdapterTest, GetOidReturnsNoMoreBytesThanItHolds) {
    StartWithAdapter();
    ASSERT_TRUE(driver::test::SetOidHandler(kWirelessName, std::make_shared<RecordingOids>()));
    struct Case {
        size_t room;
        HRESULT result;
        KrlBytes answer;
    };
    const Case cases[] = {
        {4, KrlError_BufferTooSmall, {}},  // the driver needs 8: nothing of it comes back
        {8, S_OK, {1, 2, 3, 4, 5, 6, 7, 8}},
        {32, S_OK, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        ComVariant buffer;
        // The filler 0xEE does not occur in the driver's answer, so any untouched byte handed back
        // would show in the comparison.
        const KrlBytes room(c.room, 0xEE);
        BytesToSafeArray(room.data(), room.size(), buffer.Ptr());
        EXPECT_EQ(adapter_->GetOID(kTestOid, buffer.Ptr()), c.result) << c.room;
        // The array passed in is also the way out. With 32 bytes of room the caller gets back
        // exactly 8, so the size of the answer can be read from the array.
        KrlBytes answer;
        SafeArrayToBytes(buffer.Get(), &answer);
        EXPECT_EQ(answer, c.answer) << c.room;
    }
    EXPECT_EQ(adapter_->GetOID(kTestOid, nullptr), E_INVALIDARG);
}

TEST_F(KrlAdapterTest, BlockingSetsTheMaskOnceAndReopeningEveryTime) {
    StartWithAdapter();
    driver::test::ClearRequestLog();
    // The second call is accepted but sends nothing, as the single mask below shows.
    EXPECT_EQ(adapter_->BlockUpperProtocols(), S_OK);
    EXPECT_EQ(adapter_->BlockUpperProtocols(), S_OK);
    // Later than Vista: no indication bit and no issued event.
    EXPECT_EQ(RoutingMasks(), std::vector<uint32_t>{0x76});
    EXPECT_TRUE(IssuedEvents().empty());

    EXPECT_EQ(adapter_->UnblockUpperProtocols(), S_OK);
    EXPECT_EQ(adapter_->UnblockUpperProtocols(), S_OK);
    // The log still holds the 0x76 from blocking; each of the two unblock calls adds its own 0x60.
    // The issued event, by contrast, comes once for both calls.
    EXPECT_EQ(RoutingMasks(), (std::vector<uint32_t>{0x76, 0x60, 0x60}));
    EXPECT_EQ(IssuedEvents(), std::vector<uint32_t>{1});  // not associated
}

TEST_F(KrlAdapterTest, LinkFramesAndEventsReachTheInternalListenersAndMediaEventsTheClient) {
    StartWithAdapter();
    // Registered by plain address, so it has to be removed before it goes out of scope; the test
    // does this at its end.
    CInternalRecorder internal;
    ASSERT_EQ(object_->AddAdapterListener(&internal), S_OK);
    LONG cookie = 0;
    ASSERT_EQ(adapter_->AddListener(recorder_.Get(), &cookie), S_OK);

    // Two 6-byte addresses, then the EtherType 0x888E of EAPOL frames and a short body. The
    // listener must get the frame unchanged, header included.
    driver::Bytes frame = {0x02, 0, 0, 0, 0, 1, 0x02, 0, 0, 0, 0, 9, 0x88, 0x8E, 1, 0, 0, 0};
    ASSERT_TRUE(driver::test::ReceiveFrame(kWirelessName, frame));
    EXPECT_TRUE(internal.calls.WaitForItem(
        [&](const InternalCall& call) { return call.packet && call.bytes == frame; }));

    // 3 and 4 go first on purpose: if they were passed on to the client, they would stand ahead of
    // the media events in its list.
    for (uint32_t event : {3u, 4u, 0u, 1u}) {
        ASSERT_TRUE(driver::test::RaiseAdapterEvent(kWirelessName, event));
    }
    // The whole sequence is rebuilt at each check, leaving out packets, so the wait ends only when
    // all four events are there in the order raised.
    EXPECT_TRUE(internal.calls.WaitFor([](const std::vector<InternalCall>& calls) {
        std::vector<int> events;
        for (const InternalCall& call : calls) {
            if (!call.packet)
                events.push_back(call.event);
        }
        return events == std::vector<int>{3, 4, 0, 1};
    }));
    // Reset start and end reach no client listener; media events do, in order.
    EXPECT_TRUE(recorder_->adapter_events.WaitFor(
        [](const std::vector<KrlAdapterEvent>& events) { return events.size() >= 2; }));
    EXPECT_EQ(recorder_->adapter_events.Items(),
              (std::vector<KrlAdapterEvent>{KrlAdptEvt_MediaConnect, KrlAdptEvt_MediaDisconnect}));

    ASSERT_EQ(object_->RemoveAdapterListener(&internal), S_OK);
    EXPECT_EQ(adapter_->RemoveListener(cookie), S_OK);
}

TEST_F(KrlAdapterTest, LinkStatesForTheSupplicants) {
    EXPECT_EQ(ToSuppLinkState(0), SuppLink_Up);
    EXPECT_EQ(ToSuppLinkState(1), SuppLink_Down);
    EXPECT_EQ(ToSuppLinkState(5), SuppLink_Unbound);
    // Compared as a number, since 0 stands for no state of its own here. The values include the
    // gaps between the known events and a negative one.
    for (int other : {2, 3, 4, 6, -1})
        EXPECT_EQ(static_cast<int>(ToSuppLinkState(other)), 0);
}

TEST_F(KrlAdapterTest, SupplicantFramesGoOutThroughTheLink) {
    StartWithAdapter();
    Recorded<driver::Bytes> written;
    ASSERT_TRUE(driver::test::SetFrameSink(kWirelessName, [&](driver::ByteView frame) {
        written.Add({frame.begin(), frame.end()});
    }));
    const BYTE frame[] = {0x02, 0, 0, 0, 0, 9, 0x02, 0, 0, 0, 0, 1, 0x88, 0x8E, 1, 1, 0, 0};
    CInternalRecorder internal;
    // Added before the send, or the acknowledgement could arrive with nobody listening.
    object_->AddAdapterListener(&internal);
    // The last argument is the packet's number, which the driver side acknowledges; the
    // acknowledgement shows up as event 6.
    EXPECT_EQ(object_->SendLinkPacket(frame, sizeof(frame), 7), S_OK);
    EXPECT_TRUE(written.WaitForItem([&](const driver::Bytes& bytes) {
        return bytes == driver::Bytes(std::begin(frame), std::end(frame));
    }));
    // The acknowledgement of packet 7 reaches the internal listeners only.
    EXPECT_TRUE(internal.calls.WaitForItem(
        [](const InternalCall& call) { return !call.packet && call.event == 6; }));
    object_->RemoveAdapterListener(&internal);
}

TEST_F(KrlAdapterTest, ReleaseReopensClearsRoutingAndAnnouncedElementsAndStopsTheLink) {
    StartWithAdapter();
    // Gives the release something to undo: the upper protocols are blocked when the last reference
    // goes.
    ASSERT_EQ(adapter_->BlockUpperProtocols(), S_OK);
    driver::test::ClearRequestLog();
    // Both pointers refer to the same adapter, so the shutdown runs only when the second one is
    // reset. It is finished when Reset returns, which is why the log and the traces are read
    // without waiting.
    adapter2_.Reset();
    adapter_.Reset();
    const std::vector<uint32_t> masks = RoutingMasks();  // the link's own stop sets one more
    ASSERT_GE(masks.size(), 2u);
    // The order matters: the protocols are opened with 0x60 first, and only then is the routing
    // cleared with 0.
    EXPECT_EQ(masks[0], 0x60u);
    EXPECT_EQ(masks[1], 0u);
    EXPECT_EQ(IssuedEvents(), std::vector<uint32_t>{1});
    const std::vector<driver::Bytes> announced = OidSets(kSetupOid);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], (driver::Bytes{16, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    const auto closed = ControlRequests(driver::IOCTL_GAVEX_CLOSE_ADAPTER);
    // Exactly one close, for this adapter: the link is stopped once even though two references
    // were released.
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].adapter, kWirelessName);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: CKrlAdapter FinalRelease completed\n"));
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: ~CKrlAdapter completed\n"));
}

TEST_F(KrlAdapterTest, ForeignDriverAnnouncesNothing) {
    StartWithAdapter(AdapterSection(kWirelessGuid, "Wireless", "02:00:00:00:00:01"));
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Veltrix driver not detected\n"));
    // The call fails before the list matters: the same null argument succeeds on the maker's
    // driver, where it clears the elements.
    EXPECT_EQ(adapter_->SetScBroadcastIEs(nullptr), KrlError_AdapterUnsupported);
}

}  // namespace

// Starts only the API, because creating the adapter already reads the supported-OID list: the
// oversized handler has to be installed between the two steps.
TEST_F(KrlAdapterTest, DriverReportedLengthsAreBounded) {
    // 16 MiB stands for any length a driver may report (up to 0xFFFFFFFF): the adapter offers at
    // most 40000 bytes for the supported-OID list and 1 MiB for the BSS list, and fails instead.
    StartInitialised(VendorAdapterSection());
    ASSERT_TRUE(
        driver::test::SetOidHandler(kWirelessName, std::make_shared<OversizedLists>(16 << 20)));
    driver::test::ClearRequestLog();
    adapter_ = CreateFirstAdapter();
    // The oversized list must not prevent the adapter from being created; it only leaves the setup
    // OID unfound, hence the 0 in the trace.
    ASSERT_TRUE(adapter_);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Driver supports wps oid: 0\n"));
    // The largest of all tries is compared, so the limit holds however many queries with growing
    // room were made.
    EXPECT_EQ(LargestQueryRoom(driver::OID_GEN_SUPPORTED_LIST), 40000u);

    ComPtr<IKrlAttrListEnum> scan_list;
    // Here the limit reaches the caller as an error, unlike the supported list, whose failure only
    // shows in a trace. 1 << 20 is 1048576 bytes, a sixteenth of what the driver reports.
    EXPECT_EQ(adapter_->GetApScanlist(VARIANT_FALSE, scan_list.Put()), KrlError_BufferTooSmall);
    EXPECT_EQ(LargestQueryRoom(driver::OID_802_11_BSSID_LIST), 1u << 20);
}
