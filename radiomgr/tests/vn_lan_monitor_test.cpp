// The wired-LAN rule against a real wired link: a veth pair in the test's own network namespace.
// Its carrier coming switches the radio off through the owner's radio command; its going switches
// the radio on again, and stopping the rule gives back only a radio the rule switched off.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "registry_testing/temp_registry.h"
#include "vn_lan_monitor.h"
#include "vn_wired_lan.h"
#include "window/afxwin.h"
#include "window/headless.h"
#include "window_testing/x_session.h"

namespace {

// The test process moves into a network namespace of its own before any thread starts.
class OwnNamespace : public ::testing::Environment {
public:
    void SetUp() override { entered = unshare(CLONE_NEWNET) == 0; }
    static inline bool entered = false;
};
::testing::Environment* const kNamespace = ::testing::AddGlobalTestEnvironment(new OwnNamespace);

const std::string kEnd = "vl" + std::to_string(getpid()) + "a";
const std::string kPeer = "vl" + std::to_string(getpid()) + "b";

bool Ip(const std::string& arguments) {
    return std::system(("ip " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// The sheet's side: a radio the rule switches through its command, and the window its sink posts
// to, which hands WM_VN_LAN_STATUS to the monitor.
class Sheet : public CWnd, public VnLanMonitorHost {
public:
    Sheet() {
        CreateEx(0, nullptr, u"sheet", 0, RECT{}, nullptr, 0);
        monitor = std::make_unique<VnLanMonitor>(*this, m_hWnd);
    }
    ~Sheet() override {
        monitor.reset();
        DestroyWindow();
    }
    bool ReadRadioState(int32_t* state) override {
        *state = radio;
        return true;
    }
    void SwitchRadio() override {
        radio = radio == 0 ? 1 : 0;
        ++toggles;
    }
    void Trace(const char16_t* line) override { traces.emplace_back(line); }

    LRESULT OnLanStatus(WPARAM connected, LPARAM) { return monitor->OnLanStatusChange(connected); }

    std::unique_ptr<VnLanMonitor> monitor;
    int32_t radio = 0;
    int toggles = 0;
    std::vector<std::u16string> traces;

    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Sheet, CWnd)
ON_MESSAGE(WM_VN_LAN_STATUS, &Sheet::OnLanStatus)
END_MESSAGE_MAP()

bool RunUntil(const std::function<bool()>& done) {
    return window_testing::RunUiUntil(done, 15000);
}

class LanMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OwnNamespace::entered || !Ip("link add " + kEnd + " type veth peer name " + kPeer)) {
            GTEST_SKIP() << "needs root for a network namespace and a veth pair";
        }
        static void* library = dlopen(LANWATCH_LIBRARY, RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        ASSERT_EQ(registerServer(), S_OK);
        KrlHeadless().Reset();
    }
    void TearDown() override { Ip("link del " + kEnd); }

    static bool LinkUp() {
        return Ip("link set " + kEnd + " up") && Ip("link set " + kPeer + " up");
    }
};

TEST_F(LanMonitor, AWiredLinkSwitchesTheRadioOffAndItsLossOnAgain) {
    Sheet sheet;
    ASSERT_EQ(sheet.monitor->Activate(), 0);
    EXPECT_TRUE(sheet.monitor->IsActive());
    EXPECT_EQ(sheet.toggles, 0) << "no wired link yet: the radio stays on";

    ASSERT_TRUE(LinkUp());
    ASSERT_TRUE(RunUntil([&] { return sheet.radio == 1; }));
    EXPECT_TRUE(VnIsWiredLanConnected());
    EXPECT_EQ(sheet.toggles, 1);

    ASSERT_TRUE(Ip("link set " + kPeer + " down"));
    ASSERT_TRUE(RunUntil([&] { return sheet.radio == 0; }));
    EXPECT_EQ(sheet.toggles, 2);

    // Activating again while active replaces the subscription, which goes on working.
    ASSERT_EQ(sheet.monitor->Activate(), 0);
    ASSERT_TRUE(Ip("link set " + kPeer + " up"));
    ASSERT_TRUE(RunUntil([&] { return sheet.radio == 1; }));
    ASSERT_TRUE(Ip("link set " + kPeer + " down"));
    ASSERT_TRUE(RunUntil([&] { return sheet.radio == 0; }));
    EXPECT_EQ(sheet.toggles, 4);
    EXPECT_EQ(sheet.monitor->Deactivate(), 0);
    EXPECT_FALSE(sheet.monitor->IsActive());
}

TEST_F(LanMonitor, StoppingTheRuleGivesBackOnlyTheRadioItSwitchedOff) {
    ASSERT_TRUE(LinkUp());
    ASSERT_TRUE(RunUntil([] { return VnIsWiredLanConnected(); }));
    {
        // Activation with the link up switches the radio off at once; stopping switches it on.
        Sheet sheet;
        ASSERT_EQ(sheet.monitor->Activate(), 0);
        EXPECT_EQ(sheet.radio, 1);
        sheet.monitor->Stop();
        EXPECT_FALSE(sheet.monitor->IsActive());
        EXPECT_EQ(sheet.radio, 0);
        EXPECT_EQ(sheet.toggles, 2);
    }
    {
        // A radio the user switched off stays off, and so does one the hardware keeps off.
        for (int32_t state : {1, 2, 3}) {
            Sheet sheet;
            sheet.radio = state;
            ASSERT_EQ(sheet.monitor->Activate(), 0);
            sheet.monitor->Stop();
            EXPECT_EQ(sheet.radio, state);
            EXPECT_EQ(sheet.toggles, 0) << state;
        }
    }
}

}  // namespace
