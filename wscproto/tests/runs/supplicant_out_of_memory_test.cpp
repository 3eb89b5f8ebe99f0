// The library file's methods that run out of memory answer their failure and leave the root and
// the run object working.
#include <gtest/gtest.h>

#include <vector>

#include "allocation_testing/failing_allocation.h"
#include "enrollee_setup.h"
#include "win32/errors.h"
#include "wscproto/ISupplicantMain.h"

namespace wsctest {
namespace {

using krltest::FailEachAllocation;

constexpr BYTE kOwnMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
constexpr BYTE kApMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x02};

// Both objects are made while memory is available, so the failures forced in a test fall on the
// call under test and not on the setup.
class SupplicantOutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = CreateSupplicantMain(SUPPLICANT_MAIN_VERSION);
        ASSERT_NE(root_, nullptr);
        ASSERT_EQ(root_->CreateSupplicant(SuppMode_Enrollee, &supplicant_), 0);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so either pointer may
        // still be null here.
        if (supplicant_ != nullptr)
            supplicant_->Release();
        if (root_ != nullptr)
            root_->Release();
    }

    // The run object still takes every setting.
    void ExpectRunObjectWorks() {
        const EnrolleeInfo info = MakeEnrolleeInfo(kOwnMac, kApMac, "12345670");
        EXPECT_EQ(supplicant_->SetEnrolleeInfo(&info), 0);
        EXPECT_EQ(supplicant_->SetCredentials(bytes_.data(), static_cast<UINT>(bytes_.size())), 0);
        // Type 4 is the lowest message type accepted and 12, used by the failing call below, the
        // highest; 3 and 13 are answered with 1.
        EXPECT_EQ(supplicant_->SetMessageExtension(4, false, bytes_.data(),
                                                   static_cast<UINT>(bytes_.size())),
                  0);
    }

    const std::vector<BYTE> bytes_ = std::vector<BYTE>(64, 0xA5);
    ISupplicantMain* root_ = nullptr;
    ISupplicant* supplicant_ = nullptr;
};

TEST_F(SupplicantOutOfMemory, RunObjectSettingsAnswerOutOfMemoryAndStillWork) {
    const EnrolleeInfo info = MakeEnrolleeInfo(kOwnMac, kApMac, "12345670");
    // Larger than what ExpectRunObjectWorks sets, so that every call needs new memory.
    const std::vector<BYTE> larger(1024, 0x5A);
    const auto size = static_cast<UINT>(larger.size());
    // Each check names the call, the answer it must give when memory runs out, and what has to
    // work afterwards. Demanding more than 0 keeps a setter that met no failure from passing
    // unnoticed.
    EXPECT_GT(FailEachAllocation([&] { return supplicant_->SetEnrolleeInfo(&info); }, E_OUTOFMEMORY,
                                 [&] { ExpectRunObjectWorks(); }),
              0);
    EXPECT_GT(FailEachAllocation([&] { return supplicant_->SetCredentials(larger.data(), size); },
                                 E_OUTOFMEMORY, [&] { ExpectRunObjectWorks(); }),
              0);
    EXPECT_GT(FailEachAllocation(
                  [&] { return supplicant_->SetMessageExtension(12, true, larger.data(), size); },
                  E_OUTOFMEMORY, [&] { ExpectRunObjectWorks(); }),
              0);
}

TEST_F(SupplicantOutOfMemory, RootThatCannotCreateARunObjectStillCreatesTheNext) {
    EXPECT_GT(FailEachAllocation(
                  [&] {
                      // Starts at null on each attempt, so a non-null value afterwards can only
                      // come from this call.
                      ISupplicant* created = nullptr;
                      const INT answer = root_->CreateSupplicant(SuppMode_ConfigAp, &created);
                      // Only the answer leaves the lambda, so an object that was made must be
                      // released here. Otherwise it would leak and go on holding its root. The
                      // answer expected on failure is CreateSupplicant's own 1, not E_OUTOFMEMORY.
                      if (created != nullptr)
                          created->Release();
                      return answer;
                  },
                  1,
                  [&] {
                      ISupplicant* created = nullptr;
                      // ASSERT leaves the lambda on failure, before the Release below could go
                      // through a null pointer.
                      ASSERT_EQ(root_->CreateSupplicant(SuppMode_Enrollee, &created), 0);
                      created->Release();
                  }),
              0);
}

}  // namespace
}  // namespace wsctest
