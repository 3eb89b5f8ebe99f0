// The export and the root's operations that need no driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drvlink/imd_main.h"
#include "waiting_listeners.h"

namespace {

// Checks which requested versions yield a root, how its references are counted, which build
// version it reports and how it fails when its device cannot be opened. A new root holds one
// reference, so AddRef gives 2 and the two releases give 1 and 0, after which the pointer must not
// be used. The tests hold plain pointers and release them by hand.
TEST(CreateImdMain, VersionsUpTo0x1000GiveNullAndLaterOnesARoot) {
    EXPECT_EQ(CreateImdMain(0), nullptr);
    EXPECT_EQ(CreateImdMain(0x1000), nullptr);
    IImdMain* root = CreateImdMain(0x1001);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetVersion(), 0x1001);
    EXPECT_EQ(root->AddRef(), 2);
    EXPECT_EQ(root->Release(), 1);
    EXPECT_EQ(root->Release(), 0);
}

TEST(CreateImdMain, BuildVersionIsTheLibrarysOwnVersionRecord) {
    IImdMain* root = CreateImdMain(0x1001);
    // Starting from -1 shows that all four values are written, including the zeros.
    int major = -1, minor = -1, build = -1, revision = -1;
    ASSERT_TRUE(root->GetBuildVersion(&major, &minor, &build, &revision));
    EXPECT_EQ(std::vector<int>({major, minor, build, revision}), std::vector<int>({2, 0, 0, 414}));
    root->Release();
}

TEST(CreateImdMain, MissingDeviceFailsInitializeWithBothErrors) {
    IImdMain* root = CreateImdMain(0x1001);
    WaitingMainListener listener;
    root->SetTraceLevel(1, 0);
    root->RegisterListener(&listener);

    EXPECT_FALSE(root->Initialize(u"NOSUCHDEVICE", true));
    EXPECT_EQ(root->EnumAdapters(), nullptr);

    // The whole call list is compared, so any additional line at level 1 or a listener event would
    // fail the test.
    const std::vector<ListenerCall> expected = {
        {"trace", -1, {}, u"ERROR: Failed to open IMD device object, err1: 2, err2: 2\n"},
        {"trace", -1, {}, u"ERROR: Error enumerating adapters in IMD\n"},
    };
    EXPECT_EQ(listener.Calls(), expected);
    EXPECT_TRUE(root->UnregisterListener(&listener));
    EXPECT_FALSE(root->UnregisterListener(&listener));
    root->Release();
}

}  // namespace
