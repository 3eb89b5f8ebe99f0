// The root's methods that run out of memory answer null and leave nothing of theirs behind (no
// record, no open adapter handle); the root still enumerates and opens links afterwards. A frame
// that SendPacket refuses for want of memory never goes out, and the link goes on sending.
#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "allocation_testing/failing_allocation.h"
#include "sim_driver_fixture.h"
#include "waiting_listeners.h"

namespace {

using krltest::FailEachAllocation;

constexpr int kAdapters = 3;
constexpr long kNull = 1;  // what a call that answered null counts as

class ImdOutOfMemoryTest : public SimDriverTest {
protected:
    void SetUp() override {
        StartDriver(Adapters(kAdapters));
        root_.object = CreateImdMain(0x1001);
        ASSERT_NE(root_.object, nullptr);
        ASSERT_TRUE(root_->Initialize(nullptr, false));
    }

    // Enumerates every adapter and opens a link to the first; once it goes, no adapter handle stays
    // open.
    void ExpectRootWorks() {
        Released<IAdapterInfoIter> adapters{root_->EnumAdapters()};
        ASSERT_NE(adapters.object, nullptr);
        int count = 0;
        while (Released<IAdapterInfo>{adapters->Next()}.object != nullptr)
            ++count;
        EXPECT_EQ(count, kAdapters);
        {
            Released<IAdapterInfoIter> again{root_->EnumAdapters()};
            Released<IAdapterInfo> info{again->Next()};
            Released<IImdAdapterLink> link{root_->CreateAdapterLink(info.object)};
        }
        EXPECT_EQ(AdapterFiles(), 0u);
    }

    // Releases what a call made although an allocation failed (it lost only a trace line), then
    // checks the root.
    template <class Object>
    void ReleaseThenExpectRootWorks(Released<Object>& made) {
        if (made.object != nullptr)
            made.object->Release();
        made.object = nullptr;
        ExpectRootWorks();
    }

    // Open files bound to an adapter. (A file the device layer failed to hand out may stay open
    // in the driver; it is bound to no adapter.)
    static size_t AdapterFiles() {
        size_t count = 0;
        for (const driver::test::OpenFileState& file : driver::test::OpenFiles())
            count += file.adapter.empty() ? 0 : 1;
        return count;
    }

    Released<IImdMain> root_{nullptr};
};

TEST_F(ImdOutOfMemoryTest, EnumerationAnswersNullAndKeepsNoRecord) {
    Released<IAdapterInfoIter> adapters{nullptr};  // released with memory to spare
    EXPECT_GT(FailEachAllocation(
                  [&] {
                      adapters.object = root_->EnumAdapters();
                      return adapters.object != nullptr ? 0 : kNull;
                  },
                  kNull, [&] { ReleaseThenExpectRootWorks(adapters); }),
              0);
}

TEST_F(ImdOutOfMemoryTest, LinkCreationAnswersNullAndClosesTheAdapterHandle) {
    Released<IAdapterInfoIter> adapters{root_->EnumAdapters()};
    Released<IAdapterInfo> info{adapters->Next()};
    Released<IImdAdapterLink> link{nullptr};  // released with memory to spare
    EXPECT_GT(FailEachAllocation(
                  [&] {
                      link.object = root_->CreateAdapterLink(info.object);
                      return link.object != nullptr ? 0 : kNull;
                  },
                  kNull, [&] { ReleaseThenExpectRootWorks(link); }),
              0);
}

TEST_F(ImdOutOfMemoryTest, RefusedFrameNeverGoesOutAndTheLinkGoesOnSending) {
    Released<IAdapterInfoIter> adapters{root_->EnumAdapters()};
    Released<IAdapterInfo> info{adapters->Next()};
    Released<IImdAdapterLink> link{root_->CreateAdapterLink(info.object)};
    ASSERT_NE(link.object, nullptr);
    WaitingLinkListener listener;
    link->SetTraceLevel(5, 0);
    link->RegisterListener(&listener);
    ASSERT_TRUE(link->Initialize());
    // Frames carry their id in byte 20; the sink counts them without allocating, since it runs
    // on the sending thread while its allocations fail.
    std::array<std::atomic<int>, 256> written{};
    driver::test::SetFrameSink(AdapterName16(1),
                               [&](driver::ByteView frame) { ++written[frame[20]]; });
    std::vector<uint8_t> frame(60, 0);
    frame[12] = 0x88;
    frame[13] = 0x8E;
    // The results acknowledged for frame `id`.
    auto results = [](const std::vector<ListenerCall>& calls, uint8_t id) {
        std::vector<uint32_t> found;
        for (const ListenerCall& call : calls) {
            if (call.operation == "event" && call.bytes.size() == 8 && call.bytes[0] == id)
                found.push_back(call.bytes[4]);
        }
        return found;
    };
    uint8_t id = 0;
    long answer = 0;
    auto send = [&] {
        frame[20] = ++id;
        return link->SendPacket(frame.data(), static_cast<unsigned>(frame.size()), id);
    };
    EXPECT_GT(FailEachAllocation(
                  [&] { return answer = send(); }, ImdResult_Failure,
                  [&] {
                      const uint8_t tried = id;
                      ASSERT_EQ(send(), ImdResult_Success);
                      ASSERT_TRUE(listener.WaitFor([&](const std::vector<ListenerCall>& calls) {
                          return !results(calls, id).empty();
                      }));
                      const std::vector<ListenerCall> calls = listener.Calls();
                      EXPECT_EQ(results(calls, id), std::vector<uint32_t>{ImdSendPacket_Written});
                      EXPECT_EQ(written[id], 1);
                      const std::vector<uint32_t> triedResults = results(calls, tried);
                      if (answer == ImdResult_Failure) {
                          EXPECT_EQ(written[tried], 0) << "frame " << int{tried};
                          EXPECT_TRUE(triedResults.empty()) << "frame " << int{tried};
                      } else {
                          // Accepted: acknowledged once, as written only when it went out.
                          ASSERT_EQ(triedResults.size(), 1u) << "frame " << int{tried};
                          EXPECT_EQ(written[tried], triedResults[0] == 0 ? 1 : 0);
                      }
                  }),
              0);
    link->UnInitialize();
    link->UnregisterListener(&listener);  // it goes before the link
}

}  // namespace
