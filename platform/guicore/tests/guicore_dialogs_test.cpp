// guicore's window-layer parts on the headless back end: the message box, the profile editor's
// checks and edits, and the order dialog whose result the caller applies to the client library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../src/guicore_resources.h"
#include "driver/test_hooks.h"
#include "guicore/profile_dialogs.h"
#include "registry_testing/temp_registry.h"
#include "win32/device_io_driver.h"
#include "window_testing/headless_fixture.h"

namespace {

using namespace guicore;

// The headless back end and the simulated driver with one adapter; the profile store holds
// "Office" (WEP) and "Cafe" (open).
class Dialogs : public Headless {
protected:
    // The configuration file and the variable naming it are in place before WcLoadAPI2, so the
    // library is loaded against this test's adapter. The profiles come last, since Store needs
    // profiles_.
    void SetUp() override {
        Headless::SetUp();
        // The process id keeps test processes running side by side from overwriting each other's
        // file.
        config_ = std::filesystem::temp_directory_path() /
                  ("krl-guicore-dialogs-" + std::to_string(getpid()) + ".conf");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(config_) << "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
                                  "mac 00:11:22:33:44:55\ndriver_id 0x17EC\n";
        setenv(win32::kDriverConfigVariable, config_.c_str(), 1);
        driver::test::Stop();
        root_ = WcLoadAPI2(WC_API_VERSION, nullptr);
        ASSERT_NE(root_, nullptr);
        profiles_ = root_->GetProfileManager(0);
        ASSERT_NE(profiles_, nullptr);
        Store(u"Office", WC_ENCRYPTION_WEP);
        Store(u"Cafe", WC_ENCRYPTION_NONE);
    }
    void TearDown() override {
        // Removes the two profiles by name and skips one that is gone. A test that stores a
        // further profile has to delete it itself. This runs before root_ is released, as
        // profiles_ was obtained from it.
        for (const char16_t* name : {u"Office", u"Cafe"}) {
            WcProfile* profile = nullptr;
            if (profiles_->GetProfileByName(&profile, name) == WC_STATUS_SUCCESS) {
                profiles_->DeleteProfile(profile);
            }
        }
        root_->Release();
        driver::test::Stop();
        std::filesystem::remove(config_);
        Headless::TearDown();
    }
    // Starts from the library's defaults and changes only what the tests look at. The key flag is
    // set just for an encrypted profile, and "abcde" is a valid WEP key of 5 characters. A failed
    // ASSERT here leaves this helper but not the test that called it.
    void Store(const std::u16string& name, uint32_t encryption) {
        WcProfileData data;
        ASSERT_EQ(WgHelper::GetProfileDefaults(&data), WG_STATUS_SUCCESS);
        data.name = name;
        data.ssids[0] = name + u"Net";
        data.encryption = encryption;
        data.keyFlags[0] = encryption != WC_ENCRYPTION_NONE ? 1 : 0;
        data.wepKeys[0] = encryption == WC_ENCRYPTION_WEP ? u"abcde" : u"";
        WcProfile* profile = nullptr;
        ASSERT_EQ(profiles_->CreateProfile(&profile, 0), WC_STATUS_SUCCESS);
        ASSERT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);
    }
    WcProfileData Stored(const std::u16string& name) {
        WcProfile* profile = nullptr;
        WcProfileData data;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. For
        // a missing name the failure is recorded and a default record comes back.
        EXPECT_EQ(profiles_->GetProfileByName(&profile, name), WC_STATUS_SUCCESS);
        if (profile != nullptr) {
            profile->GetData(&data);
        }
        return data;
    }
    // A page's fields are children of the page's window, not of the sheet's, so the lookup goes
    // through the page. OK and Cancel are looked up on the sheet itself, through Click.
    static HWND Control(CPropertySheet& sheet, int page, int id) {
        return ::GetDlgItem(sheet.GetPage(page)->m_hWnd, id);
    }
    static std::vector<std::u16string> Lines(HWND list) {
        std::vector<std::u16string> texts;
        for (const KrlListLine& line : Record(list).lines) {
            texts.push_back(line.text);
        }
        return texts;
    }
    static void Click(CWnd& dialog, int id) { KrlUserClicks(::GetDlgItem(dialog.m_hWnd, id)); }

    std::filesystem::path config_;
    Clientcore* root_ = nullptr;
    WcProfileManager* profiles_ = nullptr;
};

TEST_F(Dialogs, MessageBoxTakesTheCallersStringsAndAnswersTheButton) {
    // The answer is set before the call, because ShowMessageBox does not return until the box is
    // answered.
    Ui().AnswerMessageBox(IDYES);
    // The numbers select stored strings, checked below as the text and the caption; the second
    // call passes its text directly.
    EXPECT_EQ(WgHelper::ShowMessageBox(nullptr, 146, 8102, MB_YESNO), IDYES);
    Ui().AnswerMessageBox(IDOK);
    EXPECT_EQ(WgHelper::ShowMessageBox(nullptr, CString(u"Plain text"), 8102, MB_OK), IDOK);
    ASSERT_EQ(Ui().message_boxes.size(), 2u);
    EXPECT_EQ(Ui().message_boxes[0].text,
              u"This Device is controlled by the Windows Wireless Configuration Service.");
    EXPECT_EQ(Ui().message_boxes[0].caption, u"Wireless Utility");
    EXPECT_EQ(Ui().message_boxes[0].type, MB_YESNO);
    EXPECT_EQ(Ui().message_boxes[1].text, u"Plain text");
}

// Each edit that OK must refuse: the sheet stays open, guicore's message names the fault and the
// field has the focus; nothing reaches the caller's record.
TEST_F(Dialogs, EditorRefusesEmptyOrTakenNamesMissingSsidsAndKeysThatDoNotFit) {
    // The keys fail for different reasons: "abcdef" has 6 characters, the next has the right 26
    // but an X among the digits, "short" has 5 where 8 are needed, and the last has 64 characters
    // that are not hexadecimal. Security 1 asks for a WEP key, 2 for a passphrase.
    struct Case {
        int page;
        int field;
        std::u16string text;
        int security;  // -1: left as it is
        const char16_t* message;
    } cases[] = {
        {0, IDC_PROFILE_NAME, u"", -1, u"Enter a profile name."},
        {0, IDC_PROFILE_NAME, u"Office", -1,
         u"A profile with this name already exists. Enter another name."},
        {0, IDC_SSID1, u"", -1, u"Enter the network name (SSID)."},
        {1, IDC_KEY, u"abcdef", 1,
         u"A WEP key has 5 or 13 characters, or 10 or 26 hexadecimal digits."},
        {1, IDC_KEY, u"0123456789abcdeX0123456789", 1,
         u"A WEP key has 5 or 13 characters, or 10 or 26 hexadecimal digits."},
        {1, IDC_KEY, u"short", 2,
         u"A passphrase has 8 to 63 characters, or 64 hexadecimal digits."},
        {1, IDC_KEY, std::u16string(64, u'g'), 2,
         u"A passphrase has 8 to 63 characters, or 64 hexadecimal digits."},
    };
    // One record serves all cases, since each ends in Cancel and never reaches the store. Editing
    // Cafe makes "Office" a name taken by another profile.
    const WcProfileData before = Stored(u"Cafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Starts each case without earlier message boxes, so the count of one below belongs to
        // this case.
        Ui().Reset();
        WgConfigPropSheet sheet(u"Profile Management");
        ASSERT_EQ(sheet.Initialize(WgVirtualAdapter{}, before, 0, nullptr), WG_STATUS_SUCCESS);
        sheet.SetActivePage(c.page);
        Ui().AnswerMessageBox(IDOK);
        // DoModal blocks until the sheet closes, so the user's actions are queued beforehand and
        // run inside it. The captured locals outlive the steps because DoModal returns in this
        // same scope.
        Ui().AddIdleStep([&] {
            // The security type is chosen before OK, as it decides which rule the key is held to.
            if (c.security >= 0) {
                KrlUserSelects(Control(sheet, 1, IDC_SECURITY), c.security);
            }
            KrlUserTypes(Control(sheet, c.page, c.field), c.text);
            Click(sheet, IDOK);
        });
        // A separate step, so that the click on OK has been handled by the time its effects are
        // checked.
        Ui().AddIdleStep([&] {
            ASSERT_EQ(Ui().message_boxes.size(), 1u);
            EXPECT_EQ(Ui().message_boxes[0].text, c.message);
            EXPECT_EQ(::GetFocus(), Control(sheet, c.page, c.field));
            EXPECT_TRUE(sheet.IsWindowVisible()) << "the sheet stays open";
            // Without this the refused sheet would stay open and DoModal would not return.
            Click(sheet, IDCANCEL);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        // Starting from a copy shows that a failing UpdateProfile leaves the caller's record as it
        // was.
        WcProfileData after = before;
        EXPECT_EQ(sheet.UpdateProfile(&after), WG_STATUS_FAILURE) << "no edits after Cancel";
        EXPECT_EQ(after, before);
    }
}

// The caller's flow: edit a stored profile (keeping its own name is allowed), OK, UpdateProfile,
// SetData; the store then holds the edits.
TEST_F(Dialogs, EditorHandsBackTheEditsAfterOk) {
    // Each row gives what the user picks and types, then what the store must hold. The keys are
    // valid for their type: "0123456789" is 10 hexadecimal digits for WEP, and "correct horse" is
    // 13 characters, within the 8 to 63 of a passphrase.
    struct Case {
        int security;
        std::u16string key;
        uint32_t securityType, encryption, authentication;
    } cases[] = {
        {0, u"", WC_SECURITY_NONE, WC_ENCRYPTION_NONE, WC_AUTH_OPEN},
        {1, u"0123456789", WC_SECURITY_NONE, WC_ENCRYPTION_WEP, WC_AUTH_OPEN},
        {2, u"correct horse", WC_SECURITY_PSK, WC_ENCRYPTION_AES, WC_AUTH_WPA2PSK},
    };
    const WcProfileData original = Stored(u"Office");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.security);
        Ui().Reset();
        WcProfile* profile = nullptr;
        ASSERT_EQ(profiles_->GetProfileByName(&profile, u"Office"), WC_STATUS_SUCCESS);
        // The case before has saved its edits under the same name. Putting the original back lets
        // the steps below find WEP and "abcde" again.
        ASSERT_EQ(profile->SetData(original), WC_STATUS_SUCCESS);
        WcProfileData data = original;
        WgConfigPropSheet sheet(u"Profile Management");
        ASSERT_EQ(sheet.Initialize(WgVirtualAdapter{}, data, 1, nullptr), WG_STATUS_SUCCESS);
        Ui().AddIdleStep([&] {
            EXPECT_EQ(Record(Control(sheet, 0, IDC_PROFILE_NAME)).text, u"Office");
            // The stored profile shows row 1, so choosing row 0 below is a real change, read back
            // later as network type 0.
            EXPECT_EQ(Record(Control(sheet, 0, IDC_NETWORK_TYPE)).selection, 1);
            KrlUserTypes(Control(sheet, 0, IDC_SSID2), u"Backup");
            KrlUserSelects(Control(sheet, 0, IDC_NETWORK_TYPE), 0);
            sheet.SetActivePage(1);
        });
        // Runs once the first step has switched to the security page, and checks the stored values
        // before overwriting them.
        Ui().AddIdleStep([&] {
            EXPECT_EQ(Record(Control(sheet, 1, IDC_SECURITY)).selection, 1) << "stored as WEP";
            EXPECT_EQ(Record(Control(sheet, 1, IDC_KEY)).text, u"abcde");
            KrlUserSelects(Control(sheet, 1, IDC_SECURITY), c.security);
            KrlUserTypes(Control(sheet, 1, IDC_KEY), c.key);
            Click(sheet, IDOK);
        });
        ASSERT_EQ(sheet.DoModal(), IDOK);
        // No message box means that OK accepted the input, including the profile's own unchanged
        // name.
        EXPECT_TRUE(Ui().message_boxes.empty());
        ASSERT_EQ(sheet.UpdateProfile(&data), WG_STATUS_SUCCESS);
        ASSERT_EQ(profile->SetData(data), WC_STATUS_SUCCESS);

        // Reads the profile from the store again instead of looking at data, so SetData is tested
        // along with the dialog.
        const WcProfileData stored = Stored(u"Office");
        EXPECT_EQ(stored.ssids[1], u"Backup");
        EXPECT_EQ(stored.networkType, 0u);
        EXPECT_EQ(stored.securityType, c.securityType);
        EXPECT_EQ(stored.encryption, c.encryption);
        EXPECT_EQ(stored.authentication, c.authentication);
        EXPECT_EQ(stored.keyFlags[0], c.key.empty() ? 0 : 1);
        // A WEP key is kept in wepKeys and a passphrase in key. For the open case key must be
        // empty, so the old WEP key must not turn up there.
        EXPECT_EQ(c.encryption == WC_ENCRYPTION_WEP ? stored.wepKeys[0] : stored.key, c.key);
    }
}

// The order dialog rearranges and extends the order; the caller applies it to the adapter's
// automatic selection, which then reads back in the new order. Cancel leaves the order.
TEST_F(Dialogs, OrderDialogMovesAddsAndRemovesAndTheCallerAppliesIt) {
    WcAdapter* adapter = nullptr;
    ASSERT_EQ(root_->GetAdapterManager(0)->GetAdapter(0, &adapter), WC_STATUS_SUCCESS);
    WcAdapterConfig* config = nullptr;
    ASSERT_EQ(adapter->GetAdapterConfig(&config, 0), WC_STATUS_SUCCESS);
    // The third profile must really exist, because its name is looked up in the store once the
    // dialog has closed.
    Store(u"Home", WC_ENCRYPTION_NONE);

    const std::vector<std::u16string> all = {u"Office", u"Cafe", u"Home"};
    std::vector<std::u16string> ordered = {u"Office", u"Cafe"};
    {
        // Works on the same vector as the second dialog, so a leak from the cancelled edit would
        // also spoil the starting order there.
        WgOrderProfilesDlg cancelled(all, ordered);
        Ui().AddIdleStep([&] {
            // Row 1 is Cafe; moved up, the list would read Cafe, Office, which Cancel has to
            // discard.
            KrlUserSelects(::GetDlgItem(cancelled.m_hWnd, IDC_ORDER_LIST), 1);
            Click(cancelled, IDC_MOVE_UP);
        });
        Ui().AddIdleStep([&] { Click(cancelled, IDCANCEL); });
        EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
        EXPECT_EQ(ordered, (std::vector<std::u16string>{u"Office", u"Cafe"}));
    }

    WgOrderProfilesDlg dialog(all, ordered);
    // Filled in by the first step, since the dialog's windows exist only while DoModal runs.
    HWND order = nullptr;
    HWND other = nullptr;
    // Clicks are notifications the dialog handles between steps.
    const std::vector<std::function<void()>> steps = {
        [&] {
            order = ::GetDlgItem(dialog.m_hWnd, IDC_ORDER_LIST);
            other = ::GetDlgItem(dialog.m_hWnd, IDC_OTHER_LIST);
            EXPECT_EQ(Lines(order), (std::vector<std::u16string>{u"Office", u"Cafe"}));
            EXPECT_EQ(Lines(other), (std::vector<std::u16string>{u"Home"}));
            // Home is the only profile not in the order, so it is row 0 of the other list, ready
            // for Add.
            KrlUserSelects(other, 0);
        },
        [&] { Click(dialog, IDC_ADD); },  // Office, Cafe, Home; Home selected
        [&] { Click(dialog, IDC_MOVE_UP); },
        [&] { Click(dialog, IDC_MOVE_UP); },  // Home, Office, Cafe
        [&] { Click(dialog, IDC_MOVE_UP); },  // already first: no change
        [&] {
            EXPECT_EQ(Lines(order), (std::vector<std::u16string>{u"Home", u"Office", u"Cafe"}));
            EXPECT_TRUE(Lines(other).empty());
            // Row 2 is Cafe, the one that Remove sends back to the other list.
            KrlUserSelects(order, 2);
        },
        [&] { Click(dialog, IDC_REMOVE); },     // Home, Office; Office selected
        [&] { Click(dialog, IDC_MOVE_DOWN); },  // the last row stays last
        [&] {
            // Office was selected and last, so the move down changed nothing; Cafe now stands
            // among the others.
            EXPECT_EQ(Lines(order), (std::vector<std::u16string>{u"Home", u"Office"}));
            EXPECT_EQ(Lines(other), (std::vector<std::u16string>{u"Cafe"}));
            Click(dialog, IDOK);
        },
    };
    for (const auto& step : steps) {
        Ui().AddIdleStep(step);
    }
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // OK has written the new order into the caller's own vector, which the rest of the test
    // applies.
    ASSERT_EQ(ordered, (std::vector<std::u16string>{u"Home", u"Office"}));

    std::vector<WcProfile*> list;
    // SetAPSOrder takes profiles, not names, so each name is resolved first, in order.
    for (const std::u16string& name : ordered) {
        WcProfile* profile = nullptr;
        ASSERT_EQ(profiles_->GetProfileByName(&profile, name), WC_STATUS_SUCCESS);
        list.push_back(profile);
    }
    ASSERT_EQ(config->SetAPSOrder(list.data(), static_cast<int>(list.size())), WC_STATUS_SUCCESS);
    int count = 0;
    ASSERT_EQ(config->GetAPSProfileCount(&count), WC_STATUS_SUCCESS);
    // Stops here on a wrong count, so the loop cannot index past the end of ordered.
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
        std::u16string name;
        ASSERT_EQ(config->GetAPSProfileName(i, &name), WC_STATUS_SUCCESS);
        EXPECT_EQ(name, ordered[static_cast<size_t>(i)]);
    }
    WcProfile* home = nullptr;
    ASSERT_EQ(profiles_->GetProfileByName(&home, u"Home"), WC_STATUS_SUCCESS);
    // TearDown deletes only Office and Cafe, so Home would otherwise stay in the store.
    profiles_->DeleteProfile(home);
    adapter->Release();
}

}  // namespace
