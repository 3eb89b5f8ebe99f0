// The root's methods that run out of memory answer null and leave nothing of theirs behind (no
// record, no open adapter handle); the root still enumerates and opens links afterwards.
#include <gtest/gtest.h>

#include "allocation_testing/failing_allocation.h"
#include "sim_driver_fixture.h"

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

}  // namespace
