// The connection status window on the headless back end over the simulated radio and its monitor:
// one window at a time (create, raise, close, create anew), its 4 s refresh on the driven clock
// and the rules of its fields.
#include <gtest/gtest.h>

#include "connection_status_ids.h"
#include "simulated_adapter.h"
#include "vn_client_status_host.h"
#include "window_testing/headless_fixture.h"

namespace {

const char* const kRadio =
    "access_point 02:00:00:00:02:02\n  ssid Cafe\n  channel 36\n  rssi -60\n";

class TestHost : public VnClientStatusHost {
public:
    using VnClientStatusHost::VnClientStatusHost;
    bool ZeroConfigEnabled() override { return zero_config; }
    bool zero_config = false;
};

class ConnectionStatus : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        radio_.Start(kRadio);
        radio_.Adapter()->SetActiveSupplicant(0);
        ASSERT_EQ(WgAdapterMonitorManager::GetAdapterMonitorManager()->GetAdapterMonitor(
                      radio_.Adapter(), &monitor_),
                  WG_STATUS_SUCCESS);
        WgMonitorState quick;
        quick.SetRefreshInterval(10);
        monitor_->SetMonitorState(quick);
        monitor_->StartMonitoring();
        host_ = std::make_unique<TestHost>([this] {
            return VnStatusObjects{radio_.Root()->GetUtility(0), radio_.Adapter(), monitor_};
        });
        radio_.Adapter()->GetAdapterConfig(&config_, 0);
        config_->EnableAPS(0);
    }
    void TearDown() override {
        status_.reset();
        Headless::TearDown();
        host_.reset();
        monitor_->Release();
        WcProfile* profile = nullptr;
        if (radio_.Root()->GetProfileManager(0)->GetProfileByName(&profile, u"Cafe profile") ==
            WC_STATUS_SUCCESS) {
            radio_.Root()->GetProfileManager(0)->DeleteProfile(profile);
        }
        radio_.Stop();
    }
    // Joins Cafe through its profile and waits for the monitor to see it.
    void JoinCafe() {
        WcProfileData data;
        WgHelper::GetProfileDefaults(&data);
        data.name = u"Cafe profile";
        data.ssids[0] = u"Cafe";
        WcProfile* profile = nullptr;
        ASSERT_EQ(radio_.Root()->GetProfileManager(0)->CreateProfile(&profile, 0),
                  WC_STATUS_SUCCESS);
        ASSERT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
        ASSERT_EQ(config_->SetActiveProfile(profile, 0), WC_STATUS_SUCCESS);
        for (int i = 0; i < 100 && monitor_->IsAssociated() == 0; ++i) {
            ASSERT_TRUE(monitor_->WaitForSampleAfter(monitor_->GetSampleCount(), 10000));
        }
        ASSERT_NE(monitor_->IsAssociated(), 0);
    }
    // The application's message loop: a dialog's keys go to its top-level window.
    static void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            HWND top = message.hwnd;
            while (top != nullptr && ::GetParent(top) != nullptr) {
                top = ::GetParent(top);
            }
            if (top == nullptr || !IsDialogMessageW(top, &message)) {
                DispatchMessageW(&message);
            }
        }
    }
    std::u16string Field(int id) {
        return Record(::GetDlgItem(status_->Window()->m_hWnd, id)).text;
    }

    SimulatedAdapter radio_;
    WgAdapterMonitor* monitor_ = nullptr;
    WcAdapterConfig* config_ = nullptr;
    std::unique_ptr<TestHost> host_;
    std::unique_ptr<VnConnectionStatus> status_;
};

TEST_F(ConnectionStatus, OneWindowAtATimeRefreshedEveryFourSeconds) {
    JoinCafe();
    status_ = std::make_unique<VnConnectionStatus>(*host_);
    status_->Show();
    ASSERT_NE(status_->Window(), nullptr);
    const HWND first = status_->Window()->m_hWnd;
    EXPECT_TRUE(Record(first).visible);
    EXPECT_EQ(Record(first).parent, nullptr);
    EXPECT_EQ(Record(first).owner, nullptr) << "created without a parent";
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_EQ(Record(first).text, u"Connection Status");
    EXPECT_EQ(Field(IDC_STATUS_ACTIVE_PROFILE), u"Cafe profile");
    EXPECT_EQ(Field(IDC_STATUS_AUTO_SELECTION), u"Disabled");
    EXPECT_EQ(Field(IDC_STATUS_CONNECTION), u"Associated");
    EXPECT_EQ(Field(IDC_STATUS_SSID), u"Cafe");
    EXPECT_FALSE(Field(IDC_STATUS_LINK_QUALITY).empty());
    EXPECT_FALSE(Record(::GetDlgItem(first, IDC_STATUS_PICTURE)).visible);
    EXPECT_EQ(status_->Window()->PictureId(), host_->AdapterBitmap());
    EXPECT_NE(status_->Window()->PictureId(), 0u) << "the Current Status page's picture";

    // A second request only raises the window.
    SetForegroundWindow(nullptr);
    status_->Show();
    EXPECT_EQ(status_->Window()->m_hWnd, first);
    EXPECT_EQ(GetForegroundWindow(), first);

    // Changes show at the next tick of timer 105, not before.
    ASSERT_EQ(config_->EnableAPS(1), WC_STATUS_SUCCESS);
    Ui().AdvanceClock(VnConnectionStatusDlg::kPeriodMs - 1);
    Pump();
    EXPECT_EQ(Field(IDC_STATUS_AUTO_SELECTION), u"Disabled");
    Ui().AdvanceClock(1);
    Pump();
    EXPECT_EQ(Field(IDC_STATUS_AUTO_SELECTION), u"Enabled");

    // Closing destroys the window and the object; the next request makes a fresh one.
    KrlUserCloses(first);
    Pump();
    EXPECT_EQ(status_->Window(), nullptr);
    EXPECT_FALSE(IsWindow(first));
    status_->Show();
    ASSERT_NE(status_->Window(), nullptr);
    EXPECT_NE(status_->Window()->m_hWnd, first);
    KrlUserPressesKey(status_->Window()->m_hWnd, VK_ESCAPE, 0);
    Pump();
    EXPECT_EQ(status_->Window(), nullptr) << "Esc closes it as well";
}

// Another client in control hides the active profile behind string 31, the zero-configuration
// service also the automatic selection; without a radio (no adapter) both addresses are empty.
TEST_F(ConnectionStatus, ControlByAnotherClientHidesTheProfile) {
    JoinCafe();
    status_ = std::make_unique<VnConnectionStatus>(*host_);
    radio_.Adapter()->SetActiveSupplicant(2);
    status_->Show();
    EXPECT_EQ(Field(IDC_STATUS_ACTIVE_PROFILE), u"N/A");
    EXPECT_EQ(Field(IDC_STATUS_AUTO_SELECTION), u"Disabled");
    host_->zero_config = true;
    radio_.Adapter()->SetActiveSupplicant(0);
    status_->Window()->RefreshConnectionStatus();
    EXPECT_EQ(Field(IDC_STATUS_ACTIVE_PROFILE), u"N/A");
    EXPECT_EQ(Field(IDC_STATUS_AUTO_SELECTION), u"N/A");
    KrlUserCloses(status_->Window()->m_hWnd);
    Pump();

    TestHost none([] { return VnStatusObjects{}; });
    VnConnectionStatus without(none);
    without.Show();
    ASSERT_NE(without.Window(), nullptr);
    const HWND window = without.Window()->m_hWnd;
    for (int id : {IDC_STATUS_ACTIVE_PROFILE, IDC_STATUS_CONNECTION, IDC_STATUS_SSID,
                   IDC_STATUS_ADAPTER_ADDRESS}) {
        EXPECT_EQ(Record(::GetDlgItem(window, id)).text, u"") << id;
    }
    EXPECT_EQ(without.Window()->PictureId(), 0u);
    KrlUserCloses(window);
    Pump();
}

}  // namespace
