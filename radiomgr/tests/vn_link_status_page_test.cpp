// The Current Status page and the Advanced Status dialog on the headless back end, their fields
// read from the adapter monitor over the simulated radio.
#include "vn_link_status_page.h"
#include "page_context_fixture.h"
#include "status_page_ids.h"
#include "vn_advanced_status_dlg.h"
#include "vn_load_string.h"
#include "window/image.h"

namespace {

using namespace radiomgr_test;
using namespace status_page;

// Fixture for the tests that follow: it adds readers for the signal bar and the pictures to
// PageTest. Both look a control up by its id under the page's window, so a page has to be shown
// before either is used.
class LinkStatusPage : public PageTest {
protected:
    // The cast is unchecked, so kSignalBar has to be the page's progress control.
    CProgressCtrl& Bar(CWnd& page) {
        return *static_cast<CProgressCtrl*>(
            CWnd::FromHandle(::GetDlgItem(page.m_hWnd, kSignalBar)));
    }
    // The first pixel of the picture a static control shows (each picture has a colour of its own).
    COLORREF Picture(CWnd& page, int id) {
        // CLR_DEFAULT stands for a missing image as well as one without pixels, so a test that
        // wants just some picture compares for inequality with it.
        const KrlImage* image = KrlImageOf(Record(::GetDlgItem(page.m_hWnd, id)).image);
        return image != nullptr && !image->pixels.empty() ? image->pixels[0] : CLR_DEFAULT;
    }
};

// Walks one page object through no association, an association and its loss, so that fields filled
// in the middle state are also seen to empty again.
TEST_F(LinkStatusPage, FieldsFollowTheRadiosAssociation) {
    VnLinkStatusPage page(context_);
    Show(page);
    EXPECT_EQ(Text(page, kLinkStatus), u"Not Associated");
    EXPECT_EQ(Text(page, kSignalText), u"No Signal");
    EXPECT_EQ(Text(page, kProfileName), VnLoadString(kNotApplicable).str()) << "no active profile";
    EXPECT_EQ(Text(page, kServerAuth), u"");
    EXPECT_TRUE(Enabled(page, kAdvanced));
    EXPECT_FALSE(Visible(page, kRadioLabel));
    EXPECT_EQ(Text(page, kChannelLabel), u"Channel:") << "an 802.11n adapter";
    EXPECT_TRUE(Visible(page, kExtChannelLabel));
    EXPECT_EQ(Picture(page, kAdapterPicture), RGB(0x00, 0x60, 0xC0)) << "the 802.11n picture";
    EXPECT_NE(Picture(page, kLogo), CLR_DEFAULT);

    Join(Profile(u"Home profile", u"Home"));
    // The page was filled before the join, so it needs a refresh to take up the new association;
    // the test calls it directly instead of waiting for a timer.
    page.PeriodicRefresh();
    EXPECT_EQ(Text(page, kLinkStatus), u"Associated");
    EXPECT_EQ(Text(page, kProfileName), u"Home profile");
    EXPECT_EQ(Text(page, kNetworkType), u"Infrastructure");
    EXPECT_EQ(Text(page, kChannel), u"6");
    EXPECT_EQ(Text(page, kEncryption), u"AES");
    EXPECT_EQ(Text(page, kSignalText), u"100%");
    EXPECT_EQ(Text(page, kWirelessMode), u"802.11g") << "an access point without 802.11n";
    EXPECT_EQ(Text(page, kExtChannel), u"") << "20 MHz channels only: no extension channel";

    // The access point goes out of reach: the association's fields empty again.
    ASSERT_TRUE(driver::test::LoseAccessPoint(kAdapterName, {0x02, 0, 0, 0, 0x01, 0x01}));
    // The monitor learns of the loss by sampling, so samples are stepped until it reports no
    // association. The limit of 500 ends the loop if that never comes, and the expectations after
    // it then fail instead of the test hanging.
    for (int i = 0; i < 500 && context_.Monitor()->IsAssociated() != 0; ++i) {
        context_.NextSample();
    }
    // The monitor has dropped the association by now, but the page is read only after its own
    // refresh.
    page.PeriodicRefresh();
    EXPECT_EQ(Text(page, kLinkStatus), u"Not Associated");
    EXPECT_EQ(Text(page, kWirelessMode), u"");
    EXPECT_EQ(Text(page, kSignalText), u"No Signal");
}

// The bar in infrastructure mode: fixed steps and colours by the driver's signal level.
TEST_F(LinkStatusPage, SignalBarTakesTheLevelsPositionAndColour) {
    struct Case {
        const char16_t* ssid;
        int position;
        COLORREF colour;
    } cases[] = {
        {u"Home", 100, RGB(0, 255, 0)},  // -50 dBm: level 4
        {u"Cafe", 20, RGB(255, 0, 0)},   // -80 dBm: level 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(reinterpret_cast<const char*>(c.ssid));
        NextCase();
        VnLinkStatusPage page(context_);
        // Joining comes before Show here, so the page's first filling already has a signal to draw
        // and no PeriodicRefresh is needed.
        Join(Profile(std::u16string(c.ssid) + u" profile", c.ssid));
        Show(page);
        EXPECT_EQ(Bar(page).GetPos(), c.position);
        EXPECT_EQ(Bar(page).GetBarColor(), c.colour);
    }
}

// Three pages, each shown in a different lack: radio off, no monitor, no adapter. The inner blocks
// destroy a page before NextCase prepares the ground for the following one.
TEST_F(LinkStatusPage, RadioOffNoMonitorAndNoAdapter) {
    {
        VnLinkStatusPage page(context_);
        ASSERT_EQ(context_.Driver()->SetRadioState(WC_RADIO_SW_DISABLED), WC_STATUS_SUCCESS);
        // A sample is taken between switching the radio off and showing the page, so that the
        // monitor has seen the new radio state when the fields are filled.
        context_.NextSample();
        Show(page);
        EXPECT_EQ(Text(page, kRadioStatus), u"Software Disabled");
        EXPECT_TRUE(Visible(page, kRadioLabel));
        EXPECT_FALSE(Enabled(page, kAdvanced));
    }
    {
        // Without a monitor there is no RSSI: the bar stays empty.
        NextCase();
        VnLinkStatusPage page(context_);
        // Set after the page is constructed but before it is shown, so the first filling of the
        // fields already runs without a monitor.
        context_.no_monitor = true;
        Show(page);
        EXPECT_EQ(Bar(page).GetPos(), 0);
        EXPECT_EQ(Text(page, kSignalText), u"No Signal");
    }
    NextCase();
    VnLinkStatusPage page(context_);
    context_.DropAdapter();
    Show(page);
    EXPECT_FALSE(Enabled(page, kAdvanced));
    // Empty, not "Not Associated": that text is for an adapter that is present without an
    // association. The profile name is likewise empty here instead of showing the not-applicable
    // text.
    EXPECT_EQ(Text(page, kLinkStatus), u"");
    EXPECT_EQ(Text(page, kProfileName), u"");
    EXPECT_EQ(Record(::GetDlgItem(page.m_hWnd, kAdapterPicture)).image, nullptr);
    EXPECT_FALSE(Visible(page, kRadioLabel));
    // The label's wording depends on the adapter: with an 802.11n one it is "Channel:", with none
    // it is this longer form, and the extension channel's label is hidden.
    EXPECT_EQ(Text(page, kChannelLabel), u"Current Channel:");
    EXPECT_FALSE(Visible(page, kExtChannelLabel));
}

// The adapter's picture by its bands and 802.11n: each picture has a colour of its own.
TEST_F(LinkStatusPage, AdapterPictureFollowsTheBandsAndModes) {
    struct Case {
        const char* keys;
        COLORREF colour;
    } cases[] = {
        {"bands dual\nht yes\n", RGB(0x00, 0x60, 0xC0)},  // 198: 802.11n
        {"bands dual\nht no\n", RGB(0xC0, 0x00, 0xC0)},   // 176: a and b, both modes
        {"bands 2.4\nht no\n", RGB(0x00, 0xE0, 0x00)},    // 177: b only, mode g
        {"bands 5\nht no\n", RGB(0xA0, 0x00, 0x00)},      // 168: a only, mode a
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The case's keys are appended to a fixed adapter head, which ends in a newline so that
        // "bands" starts a line of its own. The restart precedes the page, which therefore meets
        // the new adapter from its construction on.
        RestartDriver(std::string("adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
                                  "mac 00:11:22:33:44:55\ndriver_id 0x17EC\n") +
                      c.keys);
        VnLinkStatusPage page(context_);
        Show(page);
        EXPECT_EQ(Picture(page, kAdapterPicture), c.colour);
    }
}

// An 802.11n association with WMM, its MIMO row on by policy.
TEST_F(LinkStatusPage, AnHtAssociationWithWmmShowsItsModeQosAndMimo) {
    std::string config = kDriverConfig;
    // Goes in ahead of the first access point, among the adapter's own keys. If the text searched
    // for were absent, find would give npos and insert would throw std::out_of_range.
    config.insert(config.find("access_point"), "wmm yes\n");
    // Inserting just before the second access point's line puts the indented keys at the end of
    // the entry above it, which makes that entry the 802.11n one with WMM.
    config.insert(config.find("access_point 02:00:00:00:02:02"), "  ht yes\n  wmm yes\n");
    RestartDriver(config);
    context_.policies[VN_POLICY_MIMO_PS_MODE_FEATURE_ENABLED] = 1;
    Join(Profile(u"Home profile", u"Home"));
    VnLinkStatusPage page(context_);
    Show(page);
    EXPECT_EQ(Text(page, kWirelessMode), u"802.11gn");
    // Queued before the click on Advanced, because the dialog is modal: the click returns only
    // once the dialog closes, so the checks have to run as an idle step inside its loop.
    Ui().AddIdleStep([&] {
        for (HWND window : KrlTopLevelWindows()) {
            // The Advanced Status dialog is recognised among the top-level windows by its SSID
            // field; windows without that control are passed over.
            if (::GetDlgItem(window, kAdvSsid) == nullptr) {
                continue;
            }
            CWnd& advanced = *CWnd::FromHandle(window);
            const std::pair<int, std::u16string> readings[] = {
                {kAdvQos, u"WMM"},
                {kAdvMimo, u"Off"},
                {kAdvWidth, u"20"},
                {kAdvTxRate, u"65 Mbps"},  // one stream at 20 MHz
            };
            for (const auto& [id, text] : readings) {
                EXPECT_EQ(Text(advanced, id), text) << id;
            }
            EXPECT_TRUE(Visible(advanced, kAdvQosLabel));
            EXPECT_TRUE(Visible(advanced, 1238)) << "the MIMO row";
            // Closes the dialog from within its own loop; without this the click that opened it
            // would not return.
            KrlUserClicks(::GetDlgItem(window, IDOK));
        }
    });
    Click(page, kAdvanced);
}

TEST_F(LinkStatusPage, AdvancedStatusRefreshesOnItsTimer) {
    std::string config = kDriverConfig;
    // Both keys go in before the first access point, so they belong to the adapter. The floor of
    // -75 serves twice: -50 minus -75 gives the 25 dB behind the 94% reading, and the dBm display
    // later shows the floor itself.
    config.insert(config.find("access_point"), "country DE\nnoise_floor -75\n");
    RestartDriver(config);
    Join(Profile(u"Home profile", u"Home"));
    VnLinkStatusPage page(context_);
    Show(page);
    WgMonitorState state;
    // The interval equals the 500 by which the clock is advanced later, so that advance gives the
    // dialog one refresh.
    state.SetRefreshInterval(500);
    context_.Monitor()->SetMonitorState(state);
    // First of two idle steps, both queued before the click that opens the modal dialog. This one
    // reads the first filling and brings on a tick; the second reads the result and closes the
    // dialog. A failed ASSERT here leaves only this lambda.
    Ui().AddIdleStep([&] {
        HWND dialog = nullptr;
        for (HWND window : KrlTopLevelWindows()) {
            if (::GetDlgItem(window, kAdvSsid) != nullptr) {
                dialog = window;
            }
        }
        ASSERT_NE(dialog, nullptr);
        CWnd& advanced = *CWnd::FromHandle(dialog);
        EXPECT_EQ(Record(dialog).text, u"Advanced Status");
        EXPECT_EQ(Text(advanced, kAdvSsid), u"Home");
        EXPECT_EQ(Text(advanced, kAdvEncryption), u"AES");
        EXPECT_EQ(Text(advanced, kAdvApMac), u"02:00:00:00:01:01");
        EXPECT_EQ(Text(advanced, kAdvChannel), u"6");
        EXPECT_EQ(Text(advanced, kAdvFrequency), u"2.437 GHz");
        EXPECT_EQ(Text(advanced, kAdvFrequencyLabel), u"Control Frequency:");
        // The doubled ampersand is the control's raw text: a static control draws "&&" as one "&",
        // while a single one would mark a shortcut letter.
        EXPECT_EQ(Text(advanced, kAdvPreamble), u"Short && Long");
        // The monitor's readings of an 802.11g association at a clean signal.
        const std::pair<int, std::u16string> readings[] = {
            {kAdvTxRate, u"54 Mbps"},
            {kAdvRxRate, u"0 Mbps"},  // nothing received yet
            {kAdvMic, u"MIC"},
            {kAdvQos, u"None"},  // the access point announces no WMM
            {kAdvUpTime, u"0:00:00"},
            {kAdvWidth, u"20"},
            {kAdvMimo, u"Not Available"},  // no 802.11n association
            {kAdvCckm, u"Off"},
            {kAdvMfp, u"Off"},
            {kAdvExtChannel, u""},
            {kAdvExtFrequency, u""},
            {kAdvApName, u""},                // the radio does not tell
            {kAdvChannelSet, u"Name of DE"},  // the radio's country
        };
        for (const auto& [id, text] : readings) {
            EXPECT_EQ(Text(advanced, id), text) << id;
        }
        EXPECT_EQ(Text(advanced, kAdvQualityLabel), u"Current Signal Quality:");
        EXPECT_EQ(Text(advanced, kAdvStrength), u"94%") << "-50 dBm is 25 dB above the floor";
        EXPECT_FALSE(Record(::GetDlgItem(dialog, kAdvLevels5Label)).visible);
        EXPECT_FALSE(Record(::GetDlgItem(dialog, 1238)).visible) << "MIMO row off by policy";
        // dBm display from the next tick.
        WgMonitorState dbm = state;
        // The copy keeps the refresh interval of 500 and changes only the display unit.
        dbm.SetDbm(1);
        context_.Monitor()->SetMonitorState(dbm);
        ASSERT_TRUE(driver::test::CarryTraffic(kAdapterName, {driver::test::Direction::Receive}));
        // The order matters: the frame is carried, then sampled into the monitor, and only then
        // does the clock reach the dialog's tick. Advancing first would let the dialog read the
        // monitor before it knew of the frame.
        context_.SampleNow();
        Ui().AdvanceClock(500);
    });
    Ui().AddIdleStep([&] {
        for (HWND window : KrlTopLevelWindows()) {
            if (::GetDlgItem(window, kAdvSsid) != nullptr) {
                CWnd& advanced = *CWnd::FromHandle(window);
                EXPECT_EQ(Text(advanced, kAdvQualityLabel), u"Current Noise Level:");
                EXPECT_EQ(Text(advanced, kAdvQuality), u"-75 dBm") << "the radio's noise floor";
                EXPECT_EQ(Text(advanced, kAdvStrength), u"-50 dBm");
                EXPECT_EQ(Text(advanced, kAdvRxRate), u"54 Mbps") << "the last frame received";
                KrlUserClicks(::GetDlgItem(window, IDOK));
            }
        }
    });
    Click(page, kAdvanced);
    // The 20 characters are cut to the first 15, with a blank and three dots added; a name of
    // exactly 15 stays whole.
    EXPECT_EQ(VnAdvancedStatusDlg::ShortNetworkName(u"ABCDEFGHIJKLMNOPQRST"),
              u"ABCDEFGHIJKLMNO ...");
    EXPECT_EQ(VnAdvancedStatusDlg::ShortNetworkName(u"ABCDEFGHIJKLMNO"), u"ABCDEFGHIJKLMNO");
}

}  // namespace
