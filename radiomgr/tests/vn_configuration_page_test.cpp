// The Profile Management page on the headless back end against the real profile store: what is
// enabled when, the details, the deferred edit and the periodic rebuild.
#include "vn_configuration_page.h"
#include "page_context_fixture.h"
#include "profile_page_ids.h"
#include "window/help_log.h"

#include <cstring>

namespace {

using namespace radiomgr_test;
using namespace profile_page;

// Shows the page over a real profile store and checks that its list, buttons and details follow
// the store, the adapter and the policies. A test fills the store and the context first, then
// calls Show, and acts as the user or changes the store behind the page's back. PeriodicRefresh is
// what brings such outside changes to the screen, so tests call it before they look again. Tests
// with a table of cases call NextCase and build a page for each case, and messages meant for the
// surrounding sheet are collected in to_sheet_.
class ConfigurationPage : public PageTest {
protected:
    // Takes the page as an argument, so that it also works for the pages that some tests create
    // themselves.
    static std::vector<std::u16string> Rows(CWnd& page) {
        std::vector<std::u16string> rows;
        for (const KrlListLine& line : Record(::GetDlgItem(page.m_hWnd, kList)).lines) {
            rows.push_back(line.text);
        }
        return rows;
    }
    // Reads the fixture's own page; at() throws when the row does not exist, so a short list
    // cannot pass unnoticed.
    int Image(int row) { return Record(::GetDlgItem(page_.m_hWnd, kList)).lines.at(row).image; }
    static void SelectRow(CWnd& page, int row) {
        KrlUserSelects(::GetDlgItem(page.m_hWnd, kList), row);
    }
    void Activate(const std::u16string& name) {
        ASSERT_EQ(context_.Config()->SetActiveProfile(Find(name), 0), WC_STATUS_SUCCESS);
    }
    std::u16string ActiveName() {
        std::u16string name;
        context_.Config()->GetActiveProfileName(&name);
        return name;
    }

    VnConfigurationPage page_{context_};
};

TEST_F(ConfigurationPage, ListsTheStoreWithTheActiveProfileMarkedAndSelected) {
    Store(Profile(u"Home profile", u"Home"));
    WcProfileData cafe = Profile(u"Cafe profile", u"Cafe");
    // Type 0 is ad hoc and 1 is infrastructure, as the details test further down shows.
    cafe.networkType = 0;
    Store(cafe);
    Activate(u"Home profile");
    Show(page_);

    EXPECT_EQ(Rows(page_), (std::vector<std::u16string>{u"Home profile", u"Cafe profile"}));
    // Image 0 is the base bitmap, then the icons 160, 162, 1174, 156, 158, 152, 154.
    EXPECT_EQ(Image(0), 5) << "active infrastructure profile: icon 158";
    EXPECT_EQ(Image(1), 6) << "other ad hoc profile: icon 152";
    EXPECT_EQ(Record(::GetDlgItem(page_.m_hWnd, kList)).lines[0].state & LVIS_SELECTED,
              LVIS_SELECTED);
    EXPECT_EQ(Text(page_, kSsid1), u"Home");
    EXPECT_EQ(Text(page_, kNetworkType), u"Infrastructure");
    EXPECT_EQ(Text(page_, kSecurity), u"WPA Passphrase");
    // The profile has no second network name, and the page says so with a text instead of leaving
    // the field blank.
    EXPECT_EQ(Text(page_, kSsid2), u"<empty>");
    EXPECT_EQ(Record(page_.m_hWnd).text, u"Profile Management");

    // Another profile becomes active: the marks follow on the next refresh.
    Activate(u"Cafe profile");
    page_.PeriodicRefresh();
    // Each mark moves within its pair: Home drops from 5 to 4 and Cafe rises from 6 to 7.
    EXPECT_EQ(Image(0), 4) << "icon 156";
    EXPECT_EQ(Image(1), 7) << "icon 154";
}

// What is enabled when: each row sets up the store and the policies, selects a row and names the
// buttons expected enabled (the rest of New .. Order and Auto Select disabled).
TEST_F(ConfigurationPage, ControlsFollowTheAdapterThePoliciesAndTheSelection) {
    // Each value stands for one departure from the plain setup of two profiles, Home active in row
    // 0 and Cafe in row 1.
    enum Setup {
        kNone,
        kNoAdapter,
        kRadioOff,
        kLocked,
        kPolicyDenies,
        kAutoInOrder,
        kLockedRow,
        kPrivateShared,
        kType9Active
    };
    // In the plain setup the active profile can be modified but not removed or activated, while
    // the other allows all three. A locked profile, or a shared one under private profiles, loses
    // Remove only. With automatic selection on, a profile in the order loses Modify, Remove and
    // Activate. An active profile of type 9 takes Order away, whichever row is selected.
    struct Case {
        const char* name;
        Setup setup;
        int select;  // row, -1 none
        std::vector<int> enabled;
        bool disable_on_lan_enabled;
    } cases[] = {
        {"nothing selected", kNone, -1, {kNew, kScan, kImport, kExport, kOrder}, true},
        {"active selected", kNone, 0, {kNew, kScan, kImport, kExport, kOrder, kModify}, true},
        {"other selected",
         kNone,
         1,
         {kNew, kScan, kImport, kExport, kOrder, kModify, kRemove, kActivate},
         true},
        {"no adapter", kNoAdapter, 1, {}, false},
        {"radio off", kRadioOff, 1, {}, true},
        {"vendor 2 with the operating system's client", kLocked, 1, {}, true},
        {"policies deny all but scan and activate",
         kPolicyDenies,
         1,
         {kScan, kOrder, kActivate},
         true},
        {"auto select on, selection in the order",
         kAutoInOrder,
         1,
         {kNew, kScan, kImport, kExport, kOrder, kAutoSelect},
         true},
        {"locked profile",
         kLockedRow,
         1,
         {kNew, kScan, kImport, kExport, kOrder, kModify, kActivate},
         true},
        {"shared profile under private profiles",
         kPrivateShared,
         1,
         {kNew, kScan, kImport, kExport, kOrder, kModify, kActivate},
         true},
        {"active profile of type 9",
         kType9Active,
         1,
         {kNew, kScan, kImport, kExport, kModify, kRemove, kActivate},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NextCase();
        // Hides the fixture's page of the same name, since each case needs a page that has not
        // been shown yet. Image() would still read the fixture's page, so it is not used here.
        VnConfigurationPage page_{context_};
        WcProfileData home = Profile(u"Home profile", u"Home");
        if (c.setup == kType9Active) {
            // Home is the profile that becomes active below, so this type acts through the active
            // profile and not through the selected row.
            home.securityType = 9;
        }
        Store(home);
        WcProfileData cafe = Profile(u"Cafe profile", u"Cafe");
        cafe.locked = c.setup == kLockedRow ? 1 : 0;
        Store(cafe);
        Activate(u"Home profile");
        switch (c.setup) {
        case kNoAdapter:
            // Dropped only after both profiles are stored and Home is active, so the page has rows
            // but no adapter.
            context_.DropAdapter();
            break;
        case kRadioOff:
            ASSERT_EQ(context_.Driver()->SetRadioState(WC_RADIO_SW_DISABLED), WC_STATUS_SUCCESS);
            context_.NextSample();
            break;
        case kLocked:
            context_.vendor = 2;
            context_.client_type = 1;
            break;
        case kPolicyDenies:
            // Scan, Order and Activate are governed by none of these five policies, which is why
            // they stay enabled in the table.
            for (int policy : {VN_POLICY_USER_CREATE_PROFILE, VN_POLICY_USER_EDIT_PROFILE,
                               VN_POLICY_USER_DELETE_PROFILE, VN_POLICY_USER_IMPORT_PROFILE,
                               VN_POLICY_USER_EXPORT_PROFILE}) {
                context_.policies[policy] = 0;
            }
            break;
        case kAutoInOrder: {
            // Two profiles are needed: with an order of one, automatic selection is switched off,
            // as the next test shows. Cafe, the selected row, has to be among them.
            WcProfile* order[] = {Find(u"Home profile"), Find(u"Cafe profile")};
            ASSERT_EQ(context_.Config()->SetAPSOrder(order, 2), WC_STATUS_SUCCESS);
            ASSERT_EQ(context_.Config()->EnableAPS(1), WC_STATUS_SUCCESS);
            break;
        }
        case kPrivateShared:
            context_.policies[VN_POLICY_USE_PRIVATE_PROFILES] = 1;
            break;
        default:
            break;
        }
        Show(page_);
        if (c.select >= 0) {
            SelectRow(page_, c.select);
        } else {
            // Showing the page selects the active profile by itself, so having no selection takes
            // an explicit step.
            KrlUserSelects(::GetDlgItem(page_.m_hWnd, kList), -1);
        }
        page_.PeriodicRefresh();
        for (int id :
             {kNew, kModify, kRemove, kActivate, kImport, kExport, kScan, kOrder, kAutoSelect}) {
            bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
            EXPECT_EQ(Enabled(page_, id), expected) << "control " << id;
        }
        EXPECT_EQ(Enabled(page_, kDisableOnLan), c.disable_on_lan_enabled);
        if (c.setup == kAutoInOrder) {
            // The box has to show the state of the store, where automatic selection was enabled
            // before the page appeared.
            EXPECT_EQ(page_.IsDlgButtonChecked(kAutoSelect), 1u);
        }
        if (c.setup == kType9Active) {
            EXPECT_EQ(page_.IsDlgButtonChecked(kAutoSelect), 0u);
        }
        if (c.setup == kLockedRow) {
            // A locked profile can be looked at but not changed, so the button stays enabled under
            // another caption.
            EXPECT_EQ(Text(page_, kModify), u"Vie&w...");
        }
        if (c.setup == kNoAdapter || c.setup == kRadioOff) {
            // The fields stay blank although row 1 is selected.
            EXPECT_EQ(Text(page_, kSsid1), u"") << "no details";
        }
    }
}

TEST_F(ConfigurationPage, AnOrderOfOneSwitchesAutomaticSelectionOff) {
    Store(Profile(u"Home profile", u"Home"));
    WcProfile* order[] = {Find(u"Home profile")};
    ASSERT_EQ(context_.Config()->SetAPSOrder(order, 1), WC_STATUS_SUCCESS);
    ASSERT_EQ(context_.Config()->EnableAPS(1), WC_STATUS_SUCCESS);
    Show(page_);
    // Ticked by hand, so that UpdateAutoSelect has something to undo, both in the box and in the
    // store.
    page_.CheckDlgButton(kAutoSelect, 1);
    page_.UpdateAutoSelect();
    EXPECT_EQ(page_.IsDlgButtonChecked(kAutoSelect), 0u);
    EXPECT_FALSE(Enabled(page_, kAutoSelect));
    // Starts at 1, so a call that left it untouched would fail the check.
    int active = 1;
    ASSERT_EQ(context_.Config()->IsAPSActive(&active), WC_STATUS_SUCCESS);
    EXPECT_EQ(active, 0);
}

TEST_F(ConfigurationPage, DetailsShowWhatTheProfileAndTheAdapterHold) {
    // The second name and the labels of names 2 and 3 appear only for an infrastructure profile on
    // an adapter with several names. The label of the first name depends on the adapter alone: the
    // ad hoc case keeps the numbered label, and the adapter of one name drops the number.
    struct Case {
        const char* name;
        uint32_t network_type;
        uint8_t passphrase;
        bool extended;
        std::u16string type, security, ssid1, ssid2;
        bool more_labels;
        std::u16string ssid1_label;
    } cases[] = {
        {"infrastructure, pre-shared key", 1, 0, true, u"Infrastructure", u"Pre Shared Key",
         u"Home", u"<empty>", true, u"Network Name 1 (SSID1):"},
        {"ad hoc: one SSID", 0, 1, true, u"Ad Hoc", u"WPA Passphrase", u"Home", u"", false,
         u"Network Name 1 (SSID1):"},
        {"adapter of one SSID", 1, 1, false, u"Infrastructure", u"WPA Passphrase", u"Home", u"",
         false, u"Network Name (SSID):"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NextCase();
        VnConfigurationPage page_{context_};
        WcProfileData home = Profile(u"Home profile", u"Home");
        home.networkType = c.network_type;
        // This flag picks the security text: 0 gives "Pre Shared Key" and 1 gives "WPA
        // Passphrase".
        home.keyFlags[1] = c.passphrase;
        Store(home);
        context_.extended = c.extended;
        Show(page_);
        SelectRow(page_, 0);
        EXPECT_EQ(Text(page_, kNetworkType), c.type);
        EXPECT_EQ(Text(page_, kSecurity), c.security);
        EXPECT_EQ(Text(page_, kSsid1), c.ssid1);
        EXPECT_EQ(Text(page_, kSsid2), c.ssid2);
        EXPECT_EQ(Visible(page_, kSsid2Label), c.more_labels);
        EXPECT_EQ(Visible(page_, kSsid3Label), c.more_labels);
        EXPECT_EQ(Text(page_, kSsid1Label), c.ssid1_label);
    }
}

TEST_F(ConfigurationPage, AnEditAskedBeforeThePageExistsRunsOnceItDoes) {
    WcProfile* home = Store(Profile(u"Home profile", u"Home"));
    Activate(u"Home profile");
    page_.RefreshPage();  // nothing before initialisation
    // The page has no window yet, so it can only remember the profile and the start page until it
    // is shown.
    page_.EditProfile(home, 1);
    ASSERT_EQ(page_.OpenEditor(), nullptr) << "kept, not run";
    int runs = 0;
    // Queued before Show, because the editor opens and is closed again while Show is running.
    Ui().AddIdleStep([&] {
        ++runs;
        WgConfigPropSheet* editor = page_.OpenEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetActiveIndex(), 1) << "the start page asked for";
        KrlUserClicks(::GetDlgItem(editor->m_hWnd, IDCANCEL));
    });
    Show(page_);
    // Exactly one run: the step was reached, and the checks inside it were not skipped.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(page_.OpenEditor(), nullptr);
}

TEST_F(ConfigurationPage, ProfilesAddedOrRemovedElsewhereAppearOnTheNextRefresh) {
    Store(Profile(u"Home profile", u"Home"));
    Show(page_);
    ASSERT_EQ(Rows(page_).size(), 1u);
    // Written to the store directly; the page is not told and finds the new profile when it
    // refreshes, at the end of the list.
    Store(Profile(u"Cafe profile", u"Cafe"));
    page_.PeriodicRefresh();
    EXPECT_EQ(Rows(page_), (std::vector<std::u16string>{u"Home profile", u"Cafe profile"}));
    // Home is the first row, so this also checks that Cafe moves up and no stale row is left.
    ASSERT_EQ(context_.ProfileManager()->DeleteProfile(Find(u"Home profile")), WC_STATUS_SUCCESS);
    page_.PeriodicRefresh();
    EXPECT_EQ(Rows(page_), (std::vector<std::u16string>{u"Cafe profile"}));
}

// What the profile editor is told of the adapter: the radio's country and the regulatory domain
// the monitor reads for it (none without a country).
TEST_F(ConfigurationPage, TheEditorsAdapterRecordFollowsTheRadiosCountry) {
    const struct {
        const char* country;
        uint32_t domain;
    } cases[] = {
        {"", 0},
        {"DE", WC_REGULATORY_DOMAIN_ETSI},
        {"US", WC_REGULATORY_DOMAIN_FCC},
        {"JP", WC_REGULATORY_DOMAIN_MKK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        std::string config = kDriverConfig;
        if (*c.country != '\0') {
            // Puts a line such as "country DE" ahead of the first "access_point". That word has to
            // be in the base configuration, as insert throws when find returns npos. With an empty
            // country the text stays as it is, which is the case of domain 0.
            config.insert(config.find("access_point"), std::string("country ") + c.country + "\n");
        }
        RestartDriver(config);
        WgVirtualAdapter adapter;
        page_.FillVirtualAdapter(&adapter);
        // Widens the code character by character, which is enough for plain ASCII letters.
        EXPECT_EQ(adapter.country, std::u16string(c.country, c.country + std::strlen(c.country)));
        EXPECT_EQ(adapter.regulatoryDomain, c.domain);
    }
}

TEST_F(ConfigurationPage, WiredLanRuleIsStoredAndHandedToTheSheet) {
    Show(page_);
    Click(page_, kDisableOnLan);
    EXPECT_EQ(context_.GetPolicy(VN_POLICY_DISABLE_ON_LAN), 1u);
    Click(page_, kDisableOnLan);
    EXPECT_EQ(context_.GetPolicy(VN_POLICY_DISABLE_ON_LAN), 0u);
    std::vector<WPARAM> rule;
    for (const MSG& message : to_sheet_) {
        // Other messages to the sheet are passed over; the rule's own carry the new state in
        // wParam and are kept in the order they were sent.
        if (message.message == WM_APP + 0x82) {
            rule.push_back(message.wParam);
        }
    }
    // One message for each click, first on and then off.
    EXPECT_EQ(rule, (std::vector<WPARAM>{1, 0}));
}

TEST_F(ConfigurationPage, HelpAboutAControlNamesItsContext) {
    Show(page_);
    // Requests logged earlier are dropped, so that the count of one below belongs to this message.
    KrlClearHelpRequests();
    HWND list = ::GetDlgItem(page_.m_hWnd, kList);
    // Filled in as the system would for F1 on the list: its control id and its window, with no
    // context id of its own.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, kList, list, 0, {}};
    EXPECT_EQ(SendMessageW(page_.m_hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    ASSERT_EQ(KrlHelpRequests().size(), 1u);
    EXPECT_EQ(KrlHelpRequests()[0].window, list);
    EXPECT_EQ(KrlHelpRequests()[0].command, HELP_WM_HELP);
    // The array alternates control ids and help contexts, so entry 1 is the context of the first
    // pair and two entries must exist before it is read.
    ASSERT_GE(KrlHelpRequests()[0].context_pairs.size(), 2u);
    EXPECT_EQ(KrlHelpRequests()[0].context_pairs[1], 0x60410u);
}

}  // namespace
