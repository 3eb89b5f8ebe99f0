// No copy of a PIN set through an engine outlives its use in freed memory: this binary replaces
// free(), which every heap block of the process (operator delete's and SysFreeString's included)
// goes through, and looks for the PIN's UTF-16 and narrow bytes in each block before it goes back
// to the allocator. The engine runs an attempt twice (an access point that never associates), so
// the PIN passes through the engine, its mode, the supplicant and the registration run and their
// copies of it are released, then the engine is released. Built only without sanitizers, which own
// free() themselves.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstring>

#include "engine_fixture.h"
#include "secure_text.h"

namespace {

constexpr char16_t kPin16[] = u"73915062";
constexpr char kPin8[] = "73915062";

std::atomic<bool> g_watching{false};
std::atomic<int> g_unwiped{0};

void ScanFreedBlock(void* block) {
    if (!block || !g_watching.load(std::memory_order_relaxed))
        return;
    const size_t size = malloc_usable_size(block);
    if (memmem(block, size, kPin16, sizeof kPin16 - sizeof(char16_t)) ||
        memmem(block, size, kPin8, sizeof kPin8 - 1)) {
        g_unwiped.fetch_add(1);
    }
}

}  // namespace

extern "C" void __libc_free(void* block);

extern "C" void free(void* block) {
    ScanFreedBlock(block);
    __libc_free(block);
}

namespace {

class KrlSecretWipeTest : public EngineFixture,
                          public ::testing::WithParamInterface<KrlEngineMode> {
protected:
    void SetUp() override {
        g_unwiped = 0;
        g_watching = true;
    }
    void TearDown() override { g_watching = false; }
};

TEST_F(KrlSecretWipeTest, AnUnwipedCopyIsSeen) {
    { const std::u16string copy(kPin16); }
    { const SecureText wiped{std::u16string_view(kPin16)}; }
    EXPECT_EQ(g_unwiped.load(), 1);
}

TEST_P(KrlSecretWipeTest, EnginePinLeavesNoCopyInFreedMemory) {
    ScElement pin;
    StartWithAdapter(EngineAdapterSection("02:00:00:00:00:01") +
                     AccessPointSection("02:00:00:00:01:01", "Home", &pin));
    ASSERT_EQ(adapter_->RefreshApScanlist(), S_OK);
    ComPtr<IKrlAttrListEnum> scan;
    ASSERT_EQ(adapter_->GetApScanlist(VARIANT_TRUE, scan.Put()), S_OK);
    ComPtr<IKrlAttrList> entry;
    ASSERT_EQ(scan->GetNext(entry.Put()), S_OK);
    // The same entry under an SSID no access point in reach uses: every attempt times out.
    LONG index = -1;
    ASSERT_EQ(entry->FindItemIndex(0, KrlAttr_SSID, &index), S_OK);
    ComVariant ssid;
    ssid.Get().vt = VT_BSTR;
    ssid.Get().bstrVal = SysAllocString(u"Nowhere");
    ASSERT_EQ(entry->SetIndex(index, KrlAttr_SSID, ssid.Get()), S_OK);

    ComPtr<IKrlEngine2> engine = CreateEngine(GetParam());
    ASSERT_TRUE(engine);
    {
        const WipedBstr text(kPin16);
        ASSERT_EQ(engine->SetPin(text.Get()), S_OK);
    }
    ASSERT_EQ(engine->SetFeatureValue(KrlEngFeatureType_ApAssociateTimeout, 300), S_OK);
    ASSERT_EQ(engine->SetAp(entry.Get()), S_OK);
    ASSERT_EQ(engine->Start(), S_OK);
    ASSERT_TRUE(events_->WaitForCount(KrlEngEvt_Associating, 2));
    engine.Reset();  // waits for the engine thread; frees the engine, its mode and supplicant
    EXPECT_EQ(g_unwiped.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(EnrolleeAndRegistrar, KrlSecretWipeTest,
                         ::testing::Values(KrlEngMode_JoinNetworkPin, KrlEngMode_JoinNetworkApPin));

}  // namespace
