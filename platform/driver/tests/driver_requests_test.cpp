// The driver's answers to the control requests, as the adapter link sends them.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "hex_testing/hex.h"

namespace driver::testing {

using krltest::Hex;
namespace {

// Has no SetUp: each test passes its own configuration text to UseConfig, and does so before its
// first open, which loads that configuration.
class DriverRequests : public DriverTest {};

TEST_F(DriverRequests, OpenSequenceWithOnlyTheSecondPathPresent) {
    // With `global` the device exists only under the Globals path, so a client that tries the
    // plain path first must fall back to the second.
    UseConfig("device GAVEX global\n" + OneAdapterConfig());
    EXPECT_EQ(Open(u"\\\\.\\GAVEX"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE handle = Open(u"\\\\.\\Globals\\GAVEX");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);

    EXPECT_TRUE(Ioctl(handle, IOCTL_GAVEX_SET_CLIENT_API_VERSION, EncodeU32(kClientApiVersion)).ok);
    IoctlResult version = Ioctl(handle, IOCTL_GAVEX_GET_API_VERSION, {}, 4);
    EXPECT_TRUE(version.ok);
    EXPECT_EQ(DecodeU32(version.output), 0x00010000u);
    EXPECT_TRUE(Ioctl(handle, IOCTL_GAVEX_BIND_WAIT, EncodeU32(kBindWaitTimeoutMs)).ok);

    // The failed open left no entry, so there is one file. It carries the bare device name,
    // without the Globals prefix, and the version sent above.
    std::vector<test::OpenFileState> files = test::OpenFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].device, u"GAVEX");
    EXPECT_EQ(files[0].clientApiVersion, kClientApiVersion);
}

TEST_F(DriverRequests, DeviceNamesOfTheConfigurationAnswerInAnyCase) {
    // Device lines replace the default name: GAVEX, which answers when the text has no such line,
    // is not found here. No adapter is needed to open a device.
    UseConfig("device ZUZORERI\ndevice DRVLINK\n");
    EXPECT_NE(Open(u"\\\\.\\ZUZORERI"), INVALID_HANDLE_VALUE);
    EXPECT_NE(Open(u"\\\\.\\drvlink"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(u"\\\\.\\GAVEX"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DriverRequests, EnumerationFailsWithMoreDataWhenTheBufferIsShort) {
    // The second adapter sets its NDIS version and wireless flag; the text of the first has
    // neither line, so its entry shows what the driver reports without them.
    UseConfig(OneAdapterConfig() +
              "adapter {B}\ndescription Second\nmac 02:00:00:00:00:0B\nndis_version "
              "0x0600\nwireless no\n");
    HANDLE root = Open(u"\\\\.\\GAVEX");
    ASSERT_NE(root, INVALID_HANDLE_VALUE);
    const DWORD needed = static_cast<DWORD>(EnumerationSize(2));

    // One byte short of two entries. The request fails as a whole: no first entry is handed back,
    // and the byte count is zero.
    IoctlResult shortAnswer = Ioctl(root, IOCTL_GAVEX_ENUM_ADAPTERS, {}, needed - 1);
    EXPECT_FALSE(shortAnswer.ok);
    EXPECT_EQ(shortAnswer.error, ERROR_MORE_DATA);
    EXPECT_TRUE(shortAnswer.output.empty());

    // The exact size is enough; no spare byte is needed.
    IoctlResult answer = Ioctl(root, IOCTL_GAVEX_ENUM_ADAPTERS, {}, needed);
    ASSERT_TRUE(answer.ok);
    ASSERT_EQ(answer.output.size(), needed);
    std::vector<AdapterEntry> entries = DecodeEnumeration(answer.output);
    ASSERT_EQ(entries.size(), 2u);
    // Entries come in the order of the configuration text.
    EXPECT_EQ(entries[0].name, kAdapter);
    EXPECT_EQ(entries[0].symbolicName, std::u16string(u"\\DEVICE\\") + kAdapter);
    EXPECT_EQ(entries[0].description, u"Wireless LAN Card");
    EXPECT_EQ(entries[0].mac, (std::array<uint8_t, 6>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(entries[0].ndisVersion, 0x0501);
    EXPECT_EQ(entries[0].wireless, 1u);
    EXPECT_EQ(entries[1].name, u"{B}");
    EXPECT_EQ(entries[1].ndisVersion, 0x0600);
    EXPECT_EQ(entries[1].wireless, 0u);
}

TEST_F(DriverRequests, EnumerationWithoutAdaptersIsAnEmptyList) {
    // An empty file is a valid configuration: the device opens and only the adapter list is empty.
    UseConfig("");
    HANDLE root = Open(u"\\\\.\\GAVEX");
    IoctlResult answer = Ioctl(root, IOCTL_GAVEX_ENUM_ADAPTERS, {}, 7744);
    ASSERT_TRUE(answer.ok);
    // Just the 32-bit count, zero, with no entries after it.
    EXPECT_EQ(answer.output, Hex("00000000"));
}

TEST_F(DriverRequests, OidQueriesAndSetsThroughTheTable) {
    // The extra line follows the adapter's own lines and so belongs to that adapter. Its value is
    // 11 bytes: a 32-bit length of 5, five characters and two zero bytes.
    UseConfig(OneAdapterConfig("oid 0x0D010102 hex:0500000041424344450000\n"));
    HANDLE link = OpenAdapter();
    // `room` is used twice: as the data length stated in the request, and, with the header added,
    // as the size of the output buffer.
    auto query = [&](uint32_t oid, uint32_t room) {
        return Ioctl(link, IOCTL_GAVEX_QUERY_OID, EncodeOidRequest({oid, room}),
                     kOidHeaderSize + room);
    };

    IoctlResult driverVersion = query(0x00010110, 4);
    ASSERT_TRUE(driverVersion.ok);
    // Little-endian fields: the OID, data length 4, data offset 16, status 0, then the configured
    // value 0x00050001.
    EXPECT_EQ(driverVersion.output, Hex("10010100 04000000 10000000 00000000 01000500"));

    // A value that does not fit is not a failed request. DeviceIoControl succeeds, and the header
    // carries the status and the length needed, 11, so the caller can ask again with more room.
    IoctlResult tooSmall = query(0x0D010102, 4);
    ASSERT_TRUE(tooSmall.ok);
    std::optional<OidQueryAnswer> needed = DecodeOidQueryAnswer(tooSmall.output);
    ASSERT_TRUE(needed);
    EXPECT_EQ(needed->header.status, kOidStatusBufferTooSmall);
    EXPECT_EQ(needed->header.length, 11u);

    // An unknown OID is also reported in the header status, not through GetLastError, so callers
    // must check both.
    IoctlResult unknown = query(0x00FF0101, 64);
    ASSERT_TRUE(unknown.ok);
    EXPECT_EQ(DecodeOidQueryAnswer(unknown.output)->header.status, 0xC00000BBu);

    // A 32-bit length of 3 and three characters make the 7 bytes stated in the set request.
    const Bytes ssid = Hex("03000000 414243");
    EXPECT_TRUE(Ioctl(link, IOCTL_GAVEX_SET_OID, EncodeOidRequest({0x0D010102, 7}, ssid)).ok);
    // The set replaces the whole value: 7 bytes come back, with nothing left of the earlier 11.
    IoctlResult stored = query(0x0D010102, 64);
    ASSERT_TRUE(stored.ok);
    std::optional<OidQueryAnswer> answer = DecodeOidQueryAnswer(stored.output);
    ASSERT_TRUE(answer);
    EXPECT_EQ(Bytes(answer->data.begin(), answer->data.end()), ssid);
}

// Answers any query with a single byte and refuses any set, so the test can tell its answers from
// those of the configured table.
class RefusingHandler final : public OidHandler {
public:
    std::optional<Bytes> Query(uint32_t) override { return Bytes{1}; }
    bool Set(uint32_t, ByteView) override { return false; }
};

TEST_F(DriverRequests, OidHandlerIsPluggable) {
    UseConfig(OneAdapterConfig());
    HANDLE link = OpenAdapter();
    // From here the handler answers for this adapter in place of the table, which is why a query
    // for 0x1234, absent from the configuration, gets data.
    ASSERT_TRUE(test::SetOidHandler(kAdapter, std::make_shared<RefusingHandler>()));
    IoctlResult set = Ioctl(link, IOCTL_GAVEX_SET_OID, EncodeOidRequest({0x0D01011A, 0}));
    EXPECT_FALSE(set.ok);
    // A false from Set fails the whole request, unlike a query, whose trouble is reported in the
    // header status.
    EXPECT_EQ(set.error, ERROR_NOT_SUPPORTED);
    IoctlResult query = Ioctl(link, IOCTL_GAVEX_QUERY_OID, EncodeOidRequest({0x1234, 4}), 20);
    // The length field is 1, the size of what the handler returned, not the 4 bytes the request
    // allowed.
    EXPECT_EQ(query.output, Hex("34120000 01000000 10000000 00000000 01"));
}

TEST_F(DriverRequests, MalformedAndMisplacedRequestsAreRefused) {
    UseConfig(OneAdapterConfig());
    // Must stay unbound for the whole test, since several rows expect ERROR_NOT_READY from it. The
    // refused opens in the table do not bind it.
    HANDLE root = Open(u"\\\\.\\GAVEX");
    HANDLE link = OpenAdapter();
    // One request and the error it must give; `room` is the output size offered and `what` names
    // the row in a failure message.
    struct Row {
        const char* what;
        HANDLE handle;
        DWORD code;
        Bytes input;
        DWORD room;
        DWORD error;
    };
    // Sizes miss by little on purpose: 3 bytes where 4 are needed, 11 for 12, 15 for 16. The odd
    // name ends in half a UTF-16 unit. The set states 8 data bytes at offset 16 but brings one,
    // and the EtherType list states 3 entries at offset 8 but holds one. Lengths inside a request
    // are thus checked against the bytes received.
    const Row rows[] = {
        {"bind wait of 3 bytes", root, IOCTL_GAVEX_BIND_WAIT, Hex("B80B00"), 0,
         ERROR_INVALID_PARAMETER},
        {"version without room",
         root,
         IOCTL_GAVEX_GET_API_VERSION,
         {},
         3,
         ERROR_INSUFFICIENT_BUFFER},
        {"routing mask of 5 bytes", root, IOCTL_GAVEX_SET_ROUTING, Hex("8000000000"), 0,
         ERROR_INVALID_PARAMETER},
        {"configure of 11 bytes", root, IOCTL_GAVEX_CONFIGURE, Hex("00000000 FFFFFFFF FFFFFF"), 0,
         ERROR_INVALID_PARAMETER},
        {"unknown code", root, 0x120844, {}, 0, ERROR_INVALID_FUNCTION},
        {"open with an odd name", root, IOCTL_GAVEX_OPEN_ADAPTER, Hex("7B00 41"), 0,
         ERROR_INVALID_PARAMETER},
        {"open with no name", root, IOCTL_GAVEX_OPEN_ADAPTER, {}, 0, ERROR_INVALID_PARAMETER},
        {"open of an unknown adapter", root, IOCTL_GAVEX_OPEN_ADAPTER, EncodeAdapterName(u"{X}"), 0,
         ERROR_NOT_FOUND},
        {"query on an unbound handle", root, IOCTL_GAVEX_QUERY_OID, EncodeOidRequest({0x10110, 4}),
         20, ERROR_NOT_READY},
        {"close on an unbound handle", root, IOCTL_GAVEX_CLOSE_ADAPTER, {}, 0, ERROR_NOT_READY},
        {"EtherTypes on an unbound handle", root, IOCTL_GAVEX_SET_EAPOL_TYPES,
         Hex("00000000 08000000"), 0, ERROR_NOT_READY},
        {"second open on a bound handle", link, IOCTL_GAVEX_OPEN_ADAPTER,
         EncodeAdapterName(kAdapter), 0, ERROR_ALREADY_EXISTS},
        {"query header of 15 bytes", link, IOCTL_GAVEX_QUERY_OID,
         Hex("10010100 04000000 10000000 000000"), 20, ERROR_INVALID_PARAMETER},
        {"query without room for the header", link, IOCTL_GAVEX_QUERY_OID,
         EncodeOidRequest({0x10110, 4}), 15, ERROR_INSUFFICIENT_BUFFER},
        {"set whose data lies beyond the request", link, IOCTL_GAVEX_SET_OID,
         Hex("10010100 08000000 10000000 00000000 01"), 0, ERROR_INVALID_PARAMETER},
        {"EtherType count beyond the list", link, IOCTL_GAVEX_SET_EAPOL_TYPES,
         Hex("03000000 08000000 8E88"), 0, ERROR_INVALID_PARAMETER},
        {"issue-event type 2", link, IOCTL_GAVEX_ISSUE_EVENT, EncodeIssueEvent({2, 0, 0}), 0,
         ERROR_INVALID_PARAMETER},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the others. The refusals leave
    // both handles as they were, so the rows do not depend on one another.
    for (const Row& row : rows) {
        IoctlResult result = Ioctl(row.handle, row.code, row.input, row.room);
        EXPECT_FALSE(result.ok) << row.what;
        EXPECT_EQ(result.error, row.error) << row.what;
    }

    PendingIo read(16);
    // Refused at once instead of pending, so there is nothing to cancel before the record goes.
    EXPECT_FALSE(ReadFile(root, read.buffer(), read.room(), nullptr, read.overlapped()));
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY) << "read on an unbound handle";
    // 13 bytes, one short of the 14-byte Ethernet header: the EtherType is cut in half.
    const Bytes runt = Hex("0180C2000003 001122334455 88");
    PendingIo write;
    EXPECT_FALSE(
        WriteFile(link, runt.data(), static_cast<DWORD>(runt.size()), nullptr, write.overlapped()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "frame shorter than its header";
}

TEST_F(DriverRequests, StateAndRequestsAreRecorded) {
    UseConfig(OneAdapterConfig());
    HANDLE root = Open(u"\\\\.\\GAVEX");
    // The routing mask is kept per handle: 0x80 here and 0x77 on the bound handle must both be
    // found below.
    EXPECT_TRUE(Ioctl(root, IOCTL_GAVEX_SET_ROUTING, EncodeU32(0x80)).ok);
    EXPECT_TRUE(
        Ioctl(root, IOCTL_GAVEX_CONFIGURE, EncodeConfigure({0, 0xFFFFFFFF, 0xFFFFFFFF})).ok);
    HANDLE link = OpenAdapter();
    EXPECT_TRUE(Ioctl(link, IOCTL_GAVEX_SET_ROUTING, EncodeU32(0x77)).ok);
    EXPECT_TRUE(Ioctl(link, IOCTL_GAVEX_ISSUE_EVENT, EncodeIssueEvent({1, 0, 0})).ok);

    // Taken while both handles are open, in the order they were opened. The copy is still needed
    // after the close, for the file id that picks out log entries.
    std::vector<test::OpenFileState> files = test::OpenFiles();
    ASSERT_EQ(files.size(), 2u);
    // An empty adapter name marks a handle that is not bound.
    EXPECT_EQ(files[0].adapter, u"");
    EXPECT_EQ(files[0].routingMask, 0x80u);
    EXPECT_EQ(files[0].configure, (ConfigureRequest{0, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(files[1].adapter, kAdapter);
    EXPECT_EQ(files[1].routingMask, 0x77u);
    EXPECT_EQ(files[1].etherTypes, (std::vector<uint16_t>{kEtherTypeEapol, kEtherTypePreauth}));

    // Unbinds the adapter but leaves the handle open; closing the handle is a separate step with
    // its own log entry.
    EXPECT_TRUE(Ioctl(link, IOCTL_GAVEX_CLOSE_ADAPTER).ok);
    Close(link);
    std::vector<test::LoggedRequest> log = test::RequestLog();
    std::vector<std::pair<test::RequestKind, uint32_t>> seen;
    for (const auto& entry : log) {
        // The log covers every handle, so the requests of `root` are filtered out by file id.
        if (entry.file == files[1].file)
            seen.emplace_back(entry.kind, entry.code);
    }
    using K = test::RequestKind;
    // The two control requests after the open come from OpenAdapter. Open and close carry code 0,
    // since only control requests have one.
    EXPECT_EQ(seen, (std::vector<std::pair<K, uint32_t>>{{K::Open, 0},
                                                         {K::Control, IOCTL_GAVEX_OPEN_ADAPTER},
                                                         {K::Control, IOCTL_GAVEX_SET_EAPOL_TYPES},
                                                         {K::Control, IOCTL_GAVEX_SET_ROUTING},
                                                         {K::Control, IOCTL_GAVEX_ISSUE_EVENT},
                                                         {K::Control, IOCTL_GAVEX_CLOSE_ADAPTER},
                                                         {K::Close, 0}}));
    // The last entry is the close of `link`, the latest request made.
    EXPECT_EQ(log.back().adapter, u"");  // unbound by the close request
    // Only `root` is left; the closed handle is gone from the list, though its requests stay in
    // the log.
    EXPECT_EQ(test::OpenFiles().size(), 1u);
}

}  // namespace
}  // namespace driver::testing
