// The available-networks dialog on the headless back end over the simulated radio: rows built from
// the scan and merged at each refresh of the driven clock (access points appearing, fading and
// leaving), the sort order, the signal's texts, the Connect rules and the requests left for the
// caller, and a connect that makes the radio associate.
#include <gtest/gtest.h>

#include <functional>

#include "simulated_adapter.h"
#include "site_survey_ids.h"
#include "vn_client_survey_host.h"
#include "vn_scan_columns.h"
#include "vn_site_survey_dlg.h"
#include "window_testing/headless_fixture.h"

namespace {

const driver::MacAddress kHome = {2, 0, 0, 0, 1, 1};
const driver::MacAddress kCafe = {2, 0, 0, 0, 2, 2};

// Home (WPA2, channel 6, -50 dBm) and Cafe (open, channel 36, -80 dBm) are in reach.
const char* const kRadio =
    "access_point 02:00:00:00:01:01\n  ssid Home\n  channel 6\n  rssi -50\n  privacy yes\n"
    "access_point 02:00:00:00:02:02\n  ssid Cafe\n  channel 36\n  rssi -80\n";

driver::AccessPointConfig AccessPoint(driver::MacAddress bssid, const std::string& ssid,
                                      uint8_t channel, int32_t rssi, bool infrastructure = true) {
    driver::AccessPointConfig point;
    point.bssid = bssid;
    point.ssid.assign(ssid.begin(), ssid.end());
    point.channel = channel;
    point.rssi = rssi;
    point.infrastructure = infrastructure;
    return point;
}

// The client library's host with answers a test may replace.
class TestHost : public VnClientSurveyHost {
public:
    using VnClientSurveyHost::VnClientSurveyHost;
    WcCapabilities GetCapabilities() override {
        WcCapabilities capabilities = VnClientSurveyHost::GetCapabilities();
        capabilities.version = extended ? capabilities.version : 0;
        return capabilities;
    }
    void GetBssidList(std::vector<VnNetwork>& list, int* valid) override {
        VnClientSurveyHost::GetBssidList(list, valid);
        *valid = list_valid ? *valid : 0;
    }
    bool ProfileCreationAllowed() override { return creation_allowed; }
    int CheckProfile(WcProfile* profile) override {
        return fit >= 0 ? fit : VnClientSurveyHost::CheckProfile(profile);
    }
    bool extended = true;
    bool list_valid = true;
    bool creation_allowed = true;
    int fit = -1;  // -1: the host's own check
};

// An owner window counting the rescan requests it receives.
class Owner : public CDialog {
public:
    Owner() : CDialog(IDD_SITE_SURVEY) {}
    LRESULT OnRescan(WPARAM, LPARAM) {
        ++rescans;
        return 0;
    }
    int rescans = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Owner, CDialog)
ON_MESSAGE(WM_VN_REFRESH_BSSID_LIST, &Owner::OnRescan)
END_MESSAGE_MAP()

class SiteSurvey : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        VnSiteSurveyDlg::ResetSortState();
        RegDeleteTreeW(HKEY_CURRENT_USER, kVnScanColumnsKey);
        radio_.Start(kRadio);
        radio_.Adapter()->SetActiveSupplicant(0);
        host_ = std::make_unique<TestHost>(radio_.Root(), radio_.Adapter());
    }
    void TearDown() override {
        host_.reset();
        WcProfileManager* profiles = radio_.Root()->GetProfileManager(0);
        for (WcProfile* profile : made_) {
            profiles->DeleteProfile(profile);
        }
        radio_.Stop();
        Headless::TearDown();
    }
    WcProfile* MakeProfile(const std::u16string& name, const std::u16string& ssid,
                           uint32_t network_type = 1) {
        WcProfileData data;
        WgHelper::GetProfileDefaults(&data);
        data.name = name;
        data.ssids[0] = ssid;
        data.networkType = network_type;
        if (ssid == u"Home") {  // the WPA2 network
            data.securityType = WC_SECURITY_PSK;
            data.authentication = WC_AUTH_WPA2PSK;
            data.encryption = WC_ENCRYPTION_AES;
            data.keyFlags[0] = 1;
            data.keyFlags[1] = 1;
            data.key = u"correct horse battery";
        }
        WcProfile* profile = nullptr;
        EXPECT_EQ(radio_.Root()->GetProfileManager(0)->CreateProfile(&profile, 0),
                  WC_STATUS_SUCCESS);
        EXPECT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
        made_.push_back(profile);
        return profile;
    }
    void Activate(WcProfile* profile) {
        WcAdapterConfig* config = nullptr;
        radio_.Adapter()->GetAdapterConfig(&config, 0);
        ASSERT_EQ(config->SetActiveProfile(profile, 0), WC_STATUS_SUCCESS);
    }
    // The driver rescans (as the main sheet does on request) and the clock reaches the next
    // refresh.
    void RescanAndRefresh() {
        WcAdapterDriver* driver = nullptr;
        radio_.Adapter()->GetAdapterDriver(&driver, 0);
        ASSERT_EQ(driver->RefreshBSSISList(), WC_STATUS_SUCCESS);
        Ui().AdvanceClock(VnSiteSurveyDlg::kPeriodMs);
    }
    // Runs the dialog: each step is an idle step; the last closes it with OK.
    INT_PTR Run(VnSiteSurveyDlg& dialog, std::vector<std::function<void()>> steps) {
        for (auto& step : steps) {
            Ui().AddIdleStep(step);
        }
        Ui().AddIdleStep([&] {
            if (::IsWindow(dialog.m_hWnd)) {
                KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDOK));
            }
        });
        return dialog.DoModal();
    }
    static HWND List(VnSiteSurveyDlg& dialog) {
        return ::GetDlgItem(dialog.m_hWnd, IDC_NETWORK_LIST);
    }
    // Each row as "SSID|cell|cell...".
    static std::vector<std::u16string> Rows(VnSiteSurveyDlg& dialog) {
        std::vector<std::u16string> rows;
        for (const KrlListLine& line : Record(List(dialog)).lines) {
            std::u16string row = line.text;
            for (const std::u16string& cell : line.columns) {
                row += u"|" + cell;
            }
            rows.push_back(row);
        }
        return rows;
    }
    static std::vector<std::u16string> Ssids(VnSiteSurveyDlg& dialog) {
        std::vector<std::u16string> ssids;
        for (const KrlListLine& line : Record(List(dialog)).lines) {
            ssids.push_back(line.text);
        }
        return ssids;
    }
    static bool ConnectEnabled(VnSiteSurveyDlg& dialog) {
        return Record(::GetDlgItem(dialog.m_hWnd, IDC_NETWORK_CONNECT)).enabled;
    }

    SimulatedAdapter radio_;
    std::unique_ptr<TestHost> host_;
    std::vector<WcProfile*> made_;
};

TEST(NetworkRows, SignalTextsLevelsAndModes) {
    struct Case {
        int32_t signal;
        bool extended;
        int percent;
    };
    for (const Case& c : {Case{29, false, 99},
                          {9, false, 67},
                          {-3, false, 0},
                          {30, false, 100},
                          {10, false, 75},
                          {9, true, 71},
                          {-10, true, 0},
                          {-11, true, 0},
                          {-9, true, 3}}) {
        EXPECT_EQ(SignalPercent(c.signal, c.extended), c.percent) << c.signal << " " << c.extended;
    }
    struct Level {
        int32_t signal, xr;
        bool extended, second;
        int level;
    };
    for (const Level& c : {Level{4, 0, true, true, 1},
                           {5, 0, true, true, 2},
                           {19, 0, false, false, 3},
                           {20, 0, false, false, 4},
                           {-5, 1, true, true, 1},
                           {-4, 1, true, true, 2},
                           {0, 1, true, true, 3},
                           {-4, 1, true, false, 1}}) {
        EXPECT_EQ(SignalLevel(c.signal, c.xr, c.extended, c.second), c.level) << c.signal;
    }
    EXPECT_EQ(WirelessModeText(512).first, 24u);
    EXPECT_EQ(WirelessModeText(512).second, 46u);
    EXPECT_EQ(WirelessModeText(3).first, 0u) << "values are compared whole";
}

// The initial fill, the default columns, the connected access point's image, and the merge of
// later scans: an access point that fades keeps its row with a new signal, one that leaves loses
// it, a new one is added and the table sorted again.
TEST_F(SiteSurvey, RowsFollowTheScansOfTheRadio) {
    WcProfile* home = MakeProfile(u"Home profile", u"Home");
    Activate(home);
    ASSERT_TRUE(driver::test::GetRadioStatus(kTestAdapterName)->associatedBssid.has_value());
    VnSiteSurveyDlg dialog(*host_);
    const VnNetworkRow* home_row = nullptr;
    Run(dialog,
        {[&] {
             EXPECT_EQ(Record(dialog.m_hWnd).text, u"Available Infrastructure and Ad Hoc Networks");
             EXPECT_EQ(dialog.ShownColumns(), (std::vector<uint32_t>{1, 8, 2, 3, 4, 5, 6}));
             EXPECT_EQ(
                 Record(List(dialog)).column_names,
                 (std::vector<std::u16string>{u"Network Name (SSID)", u"", u"11n", u"Super", u"XR",
                                              u"Signal Strength", u"Channel", u"Wireless Mode"}));
             // Sorted by name; signal in percent from -80 and -50 dBm over a -95 dBm floor.
             EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"Cafe|||||81 %|36|802.11a",
                                                                  u"Home|||||100 %|6|802.11g"}));
             EXPECT_EQ(Record(List(dialog)).lines[0].state & LVIS_SELECTED, LVIS_SELECTED);
             EXPECT_EQ(Record(List(dialog)).lines[0].image, dialog.ImageOf(IDI_ACCESS_POINT));
             EXPECT_EQ(Record(List(dialog)).lines[1].image,
                       dialog.ImageOf(IDI_ACCESS_POINT_CONNECTED));
             EXPECT_NE(dialog.ImageOf(IDI_ACCESS_POINT),
                       dialog.ImageOf(IDI_ACCESS_POINT_CONNECTED));
             home_row = dialog.RowOf(1);
             EXPECT_EQ(home_row->privacy, 1u);
             EXPECT_EQ(home_row->signal_level, 4);
             // Cafe leaves, Home fades, Attic comes into reach; the rows wait for the refresh.
             ASSERT_TRUE(driver::test::LoseAccessPoint(kTestAdapterName, kCafe));
             ASSERT_TRUE(driver::test::PutAccessPoint(
                 kTestAdapterName, AccessPoint({2, 0, 0, 0, 3, 3}, "Attic", 11, -88)));
             driver::AccessPointConfig faded = AccessPoint(kHome, "Home", 6, -91);
             faded.privacy = true;
             ASSERT_TRUE(driver::test::PutAccessPoint(kTestAdapterName, faded));
             RescanAndRefresh();
         },
         [&] {
             EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{u"Attic|||||63 %|11|802.11g",
                                                                  u"Home|||||52 %|6|802.11g"}));
             EXPECT_EQ(dialog.RowOf(1), home_row) << "the merged row is the same row";
             EXPECT_EQ(home_row->signal_level, 1);
             EXPECT_FALSE(home_row->seen) << "the marks are cleared after the merge";
             host_->list_valid = false;
             Ui().AdvanceClock(VnSiteSurveyDlg::kPeriodMs);
         },
         [&] {
             EXPECT_TRUE(Rows(dialog).empty()) << "an invalid list clears the table";
             host_->list_valid = true;
             Ui().AdvanceClock(VnSiteSurveyDlg::kPeriodMs);
         },
         [&] {
             EXPECT_EQ(Ssids(dialog), (std::vector<std::u16string>{u"Attic", u"Home"}));
         }});
}

// Access points sharing an SSID keep a row each; ad hoc cells of one SSID and channel share the
// first row from the first refresh on, showing the later cell's BSSID.
TEST_F(SiteSurvey, RowsMatchAccessPointsByBssidAndAdHocCellsByNameAndChannel) {
    ASSERT_TRUE(driver::test::PutAccessPoint(kTestAdapterName,
                                             AccessPoint({2, 0, 0, 0, 4, 4}, "Home", 1, -60)));
    ASSERT_TRUE(driver::test::PutAccessPoint(
        kTestAdapterName, AccessPoint({2, 0, 0, 0, 5, 5}, "Peer", 3, -60, false)));
    ASSERT_TRUE(driver::test::PutAccessPoint(
        kTestAdapterName, AccessPoint({2, 0, 0, 0, 6, 6}, "Peer", 3, -70, false)));
    WcAdapterDriver* driver = nullptr;
    radio_.Adapter()->GetAdapterDriver(&driver, 0);
    ASSERT_EQ(driver->RefreshBSSISList(), WC_STATUS_SUCCESS);
    SaveScanColumns({1, 2, 3, 4, 5, 6, 8}, {7});  // the BSSID column only
    VnSiteSurveyDlg dialog(*host_);
    Run(dialog,
        {[&] {
             EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{
                                         u"Cafe|02-00-00-00-02-02", u"Home|02-00-00-00-01-01",
                                         u"Home|02-00-00-00-04-04", u"Peer|02-00-00-00-05-05",
                                         u"Peer|02-00-00-00-06-06"}));
             EXPECT_EQ(Record(List(dialog)).lines[3].image, dialog.ImageOf(IDI_AD_HOC));
             Ui().AdvanceClock(VnSiteSurveyDlg::kPeriodMs);
         },
         [&] {
             EXPECT_EQ(Rows(dialog), (std::vector<std::u16string>{
                                         u"Cafe|02-00-00-00-02-02", u"Home|02-00-00-00-01-01",
                                         u"Home|02-00-00-00-04-04", u"Peer|02-00-00-00-06-06"}));
         }});
}

// A column click sorts by that column's type and toggles the direction, whichever column; the
// order outlives the dialog. Without the extended mode the Super and XR columns are absent, and
// the column after them sorts by its own type.
TEST_F(SiteSurvey, ColumnClicksSortAndTheOrderOutlivesTheDialog) {
    ASSERT_TRUE(driver::test::PutAccessPoint(kTestAdapterName,
                                             AccessPoint({2, 0, 0, 0, 3, 3}, "attic", 11, -70)));
    WcAdapterDriver* driver = nullptr;
    radio_.Adapter()->GetAdapterDriver(&driver, 0);
    ASSERT_EQ(driver->RefreshBSSISList(), WC_STATUS_SUCCESS);
    host_->extended = false;
    VnSiteSurveyDlg dialog(*host_);
    Run(dialog,
        {[&] {
             EXPECT_EQ(dialog.ShownColumns(), (std::vector<uint32_t>{1, 8, 4, 5, 6}));
             EXPECT_EQ(Ssids(dialog), (std::vector<std::u16string>{u"attic", u"Cafe", u"Home"}))
                 << "names without regard to case";
             KrlUserClicksColumn(List(dialog), 3);  // Signal Strength
         },
         [&] {
             EXPECT_EQ(VnSiteSurveyDlg::SortKey(), 4u);
             EXPECT_TRUE(VnSiteSurveyDlg::SortDescending()) << "the first click descends";
             EXPECT_EQ(Ssids(dialog), (std::vector<std::u16string>{u"Home", u"attic", u"Cafe"}));
             KrlUserClicksColumn(List(dialog), 3);
         },
         [&] {
             EXPECT_EQ(Ssids(dialog), (std::vector<std::u16string>{u"Cafe", u"attic", u"Home"}));
             KrlUserClicksColumn(List(dialog), 4);  // Channel, after a click elsewhere
         },
         [&] {
             EXPECT_EQ(VnSiteSurveyDlg::SortKey(), 5u);
             EXPECT_TRUE(VnSiteSurveyDlg::SortDescending());
             EXPECT_EQ(Ssids(dialog), (std::vector<std::u16string>{u"Cafe", u"attic", u"Home"}));
         }});
    VnSiteSurveyDlg again(*host_);
    Run(again, {[&] {
            EXPECT_EQ(Ssids(again), (std::vector<std::u16string>{u"Cafe", u"attic", u"Home"}));
        }});
}

// Connect is offered only as a change from a readable active profile, under the profile policy,
// and not for the active profile's own network. Connecting to a network with a profile activates
// it and the radio associates; without one the dialog closes with a create request.
TEST_F(SiteSurvey, ConnectActivatesTheNetworksProfileOrLeavesACreateRequest) {
    VnSiteSurveyDlg dialog(*host_);
    WcProfile* cafe = nullptr;
    Run(dialog,
        {[&] {
             EXPECT_FALSE(ConnectEnabled(dialog)) << "no active profile";
             Activate(MakeProfile(u"Home profile", u"Home"));
             cafe = MakeProfile(u"Cafe profile", u"Cafe");
             Ui().AdvanceClock(VnSiteSurveyDlg::kPeriodMs);
         },
         [&] {
             EXPECT_EQ(Ssids(dialog), (std::vector<std::u16string>{u"Cafe", u"Home"}));
             EXPECT_FALSE(ConnectEnabled(dialog)) << "the active profile is read when opened";
             KrlUserSelects(List(dialog), 1);
         },
         [&] {
             EXPECT_FALSE(ConnectEnabled(dialog));
             KrlUserDoubleClicks(List(dialog), 1);  // the connected network: nothing but a re-read
         },
         [&] {
             KrlUserSelects(List(dialog), 1);
             EXPECT_FALSE(ConnectEnabled(dialog)) << "the active profile's own network";
             KrlUserSelects(List(dialog), 0);
             EXPECT_TRUE(ConnectEnabled(dialog));
             KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDC_NETWORK_CONNECT));
         },
         [&] {
             EXPECT_TRUE(::IsWindow(dialog.m_hWnd)) << "the dialog stays open";
             EXPECT_EQ(driver::test::GetRadioStatus(kTestAdapterName)->associatedBssid, kCafe);
             EXPECT_TRUE(Ui().message_boxes.empty());
             Ui().AdvanceClock(VnSiteSurveyDlg::kPeriodMs);
         },
         [&] {
             EXPECT_EQ(Record(List(dialog)).lines[0].image,
                       dialog.ImageOf(IDI_ACCESS_POINT_CONNECTED));
             EXPECT_FALSE(ConnectEnabled(dialog)) << "Cafe is now the active profile's network";
         }});
    EXPECT_EQ(dialog.CreateRequested, 0);
    EXPECT_EQ(dialog.ModifyRequested, 0);

    ASSERT_TRUE(driver::test::PutAccessPoint(kTestAdapterName,
                                             AccessPoint({2, 0, 0, 0, 3, 3}, "Attic", 11, -70)));
    WcAdapterDriver* driver = nullptr;
    radio_.Adapter()->GetAdapterDriver(&driver, 0);
    ASSERT_EQ(driver->RefreshBSSISList(), WC_STATUS_SUCCESS);
    VnSiteSurveyDlg create(*host_);
    Ui().AddIdleStep([&] { KrlUserDoubleClicks(List(create), 0); });
    EXPECT_EQ(create.DoModal(), IDCANCEL) << "closed by the posted WM_CLOSE";
    EXPECT_EQ(create.CreateRequested, 1);
    EXPECT_EQ(create.CreateSsid, u"Attic");
    EXPECT_EQ(create.CreateInfrastructure, 1);
}

// A profile that does not fit asks whether to edit it: No leaves the dialog open with no request,
// Yes closes it with the modify request. The zero-configuration service in control is announced
// before a fitting profile is activated; the profile policy off offers nothing.
TEST_F(SiteSurvey, AnUnfitProfileAsksToEditItAndThePolicyOffOffersNothing) {
    Activate(MakeProfile(u"Home profile", u"Home"));
    WcProfile* cafe = MakeProfile(u"Cafe profile", u"Cafe");
    struct Case {
        int fit;
        int answer;
        const char16_t* text;
        int modify;
    };
    const Case cases[] = {
        {1, IDNO,
         u"The Security type in this configuration is not valid with your current driver.  Do you "
         u"want to modify it?",
         0},
        {2, IDYES,
         u"The Wireless Mode in this configuration is not valid in your current location.  Do you "
         u"want to modify it?",
         1},
    };
    for (const Case& c : cases) {
        host_->fit = c.fit;
        Ui().Reset();
        Ui().AnswerMessageBox(c.answer);
        VnSiteSurveyDlg dialog(*host_);
        const INT_PTR result = Run(dialog, {[&] { KrlUserDoubleClicks(List(dialog), 0); },
                                            [&] {
                                                EXPECT_EQ(::IsWindow(dialog.m_hWnd), c.modify == 0);
                                            }});
        ASSERT_EQ(Ui().message_boxes.size(), 1u);
        EXPECT_EQ(Ui().message_boxes[0].text, c.text);
        EXPECT_EQ(Ui().message_boxes[0].type & 0xF, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(result, c.modify != 0 ? IDCANCEL : IDOK);
        EXPECT_EQ(dialog.ModifyRequested, c.modify);
        EXPECT_EQ(dialog.ModifyProfile, c.modify != 0 ? cafe : nullptr);
        EXPECT_EQ(dialog.ModifyReason, c.modify != 0 ? c.fit : 0);
    }

    host_->fit = 0;
    radio_.Adapter()->SetActiveSupplicant(1);
    Ui().Reset();
    Ui().AnswerMessageBox(IDOK);
    VnSiteSurveyDlg zero_config(*host_);
    Run(zero_config, {[&] {
            KrlUserDoubleClicks(List(zero_config), 0);
        }});
    ASSERT_EQ(Ui().message_boxes.size(), 1u);
    EXPECT_EQ(Ui().message_boxes[0].text.substr(0, 66),
              u"This Device is controlled by the Windows Wireless Configuration Se");
    EXPECT_EQ(driver::test::GetRadioStatus(kTestAdapterName)->associatedBssid, kCafe);

    host_->creation_allowed = false;
    Ui().Reset();
    VnSiteSurveyDlg off(*host_);
    Run(off, {[&] {
                  KrlUserSelects(List(off), 1);
                  KrlUserDoubleClicks(List(off), 1);
              },
              [&] {
                  EXPECT_FALSE(ConnectEnabled(off));
              }});
    EXPECT_EQ(off.CreateRequested + off.ModifyRequested, 0);
    EXPECT_TRUE(Ui().message_boxes.empty());
}

// Refresh empties the table and asks the owner for a rescan; the rows come back with the refresh a
// whole period later, while the window keeps answering.
TEST_F(SiteSurvey, RefreshAsksTheOwnerToRescanAndTheRowsReturnAPeriodLater) {
    Owner owner;
    ASSERT_TRUE(owner.Create(IDD_SITE_SURVEY));
    VnSiteSurveyDlg dialog(*host_, &owner);
    Run(dialog, {[&] {
                     EXPECT_TRUE(Record(::GetDlgItem(dialog.m_hWnd, IDC_NETWORK_REFRESH)).enabled);
                     Ui().AdvanceClock(VnSiteSurveyDlg::kPeriodMs - 1000);
                     KrlUserClicks(::GetDlgItem(dialog.m_hWnd, IDC_NETWORK_REFRESH));
                 },
                 [&] {
                     EXPECT_TRUE(Rows(dialog).empty());
                     EXPECT_EQ(owner.rescans, 1);
                     Ui().AdvanceClock(VnSiteSurveyDlg::kPeriodMs - 1);
                 },
                 [&] {
                     EXPECT_TRUE(Rows(dialog).empty()) << "no refresh before a whole period";
                     Ui().AdvanceClock(1);
                 },
                 [&] {
                     EXPECT_EQ(Ssids(dialog), (std::vector<std::u16string>{u"Cafe", u"Home"}));
                 }});
    owner.DestroyWindow();
}

}  // namespace
