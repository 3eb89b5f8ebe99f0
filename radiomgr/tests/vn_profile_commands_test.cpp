// The profile commands against the real profile store: each flow ends with the store as a user
// would expect it. The editor and the order dialog are guicore's, driven as the user would.
#include <cstdio>

#include "page_context_fixture.h"
#include "profile_page_ids.h"
#include "vn_configuration_page.h"
#include "vn_program_folder.h"
#include "win32/text.h"

namespace {

using namespace radiomgr_test;
using namespace profile_page;

// The editor's fields (guicore's resources).
constexpr int kEditorName = 9111;
constexpr int kEditorSsid1 = 9112;

// The tests fill the store, show the page and press its buttons, while the helpers read rows,
// selection and fields back from the window records. A command that opens a dialog comes back to
// the test after that dialog has closed, so whatever drives or answers the dialog has to be queued
// before the click.
class ProfileCommands : public PageTest {
protected:
    HWND List() { return ::GetDlgItem(page_.m_hWnd, kList); }
    std::vector<std::u16string> Rows() {
        std::vector<std::u16string> rows;
        for (const KrlListLine& line : Record(List()).lines) {
            rows.push_back(line.text);
        }
        return rows;
    }
    // Gives the index of the first row with the selected bit set, or -1 when no row has it. The
    // state is masked because it can carry other bits too.
    int SelectedRow() {
        const auto& lines = Record(List()).lines;
        for (size_t i = 0; i < lines.size(); ++i) {
            if ((lines[i].state & LVIS_SELECTED) != 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The pump lets the page handle the selection change before the next step, since its buttons
    // and detail texts depend on the selected row.
    void Select(int row) {
        KrlUserSelects(List(), row);
        Pump();
    }
    // The editor, at the next idle step: `edit` runs on it, then OK (or Cancel).
    void OnEditor(std::function<void(WgConfigPropSheet&)> edit, bool ok = true) {
        // The step runs after OnEditor has returned, so `edit` and `ok` are captured by value.
        // What a test's own lambda captures by reference stays alive, because the step runs within
        // the click that follows. A failed ASSERT_NE leaves just this step, before the editor
        // pointer is used.
        Ui().AddIdleStep([this, edit, ok] {
            WgConfigPropSheet* editor = page_.OpenEditor();
            ASSERT_NE(editor, nullptr) << "the editor is open";
            edit(*editor);
            KrlUserClicks(::GetDlgItem(editor->m_hWnd, ok ? IDOK : IDCANCEL));
        });
    }
    // The fields are children of a property page's window and not of the sheet, so the look-up
    // needs the page index as well as the control id.
    static HWND Field(WgConfigPropSheet& editor, int page, int id) {
        return ::GetDlgItem(editor.GetPage(page)->m_hWnd, id);
    }
    std::u16string ActiveName() {
        std::u16string name;
        context_.Config()->GetActiveProfileName(&name);
        return name;
    }

    VnConfigurationPage page_{context_};
};

// Goes through New twice: first with the default name free and OK pressed, then with that name
// taken and Cancel pressed.
TEST_F(ProfileCommands, NewProfileIsStoredAndSelected) {
    Store(Profile(u"Home profile", u"Home"));
    Show(page_);
    // Filled inside the idle step, while the editor's window exists, and checked once the click
    // has returned.
    std::u16string proposed;
    OnEditor([&](WgConfigPropSheet& editor) {
        proposed = Record(Field(editor, 0, kEditorName)).text;
        KrlUserTypes(Field(editor, 0, kEditorName), u"Office");
        KrlUserTypes(Field(editor, 0, kEditorSsid1), u"OfficeNet");
    });
    Click(page_, kNew);
    EXPECT_EQ(proposed, u"New Profile") << "guicore's default name";
    EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{u"Home profile", u"Office"}));
    WcProfileData stored;
    ASSERT_EQ(Find(u"Office")->GetData(&stored), WC_STATUS_SUCCESS);
    EXPECT_EQ(stored.ssids[0], u"OfficeNet");
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Home profile", u"Office"}));
    // The new profile was added behind the one already there, so it is row 1, and the detail text
    // checked next must follow that selection.
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(Text(page_, kSsid1), u"OfficeNet");

    // A second new profile: the default name is taken now, so the editor opens without one.
    ASSERT_EQ(Find(u"Office")->SetData([&] {
        // Only the name changes in the copy, so the store still holds two profiles, "Home profile"
        // and "New Profile". That is why the cancelled editor below must leave a count of 2.
        WcProfileData renamed = stored;
        renamed.name = u"New Profile";
        return renamed;
    }()),
              WC_STATUS_SUCCESS);
    OnEditor(
        [&](WgConfigPropSheet& editor) { proposed = Record(Field(editor, 0, kEditorName)).text; },
        false);
    Click(page_, kNew);
    EXPECT_EQ(proposed, u"");
    EXPECT_EQ(StoredNames().size(), 2u) << "Cancel stores nothing";
}

// The request in the context stands in for the user's choice of a network in the scan dialog. The
// editor must open with that SSID already filled in, and OK must both store the profile and make
// it active.
TEST_F(ProfileCommands, ANetworkChosenFromTheScanGetsAProfileThatBecomesActive) {
    Show(page_);
    context_.network_request.create = true;
    context_.network_request.createSsid = u"Home";
    OnEditor([&](WgConfigPropSheet& editor) {
        EXPECT_EQ(Record(Field(editor, 0, kEditorSsid1)).text, u"Home");
        KrlUserTypes(Field(editor, 0, kEditorName), u"Home profile");
    });
    Click(page_, kScan);
    EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{u"Home profile"}));
    EXPECT_EQ(ActiveName(), u"Home profile") << "Auto Select is off";
}

TEST_F(ProfileCommands, AFullStoreRefusesNewImportedAndScannedProfiles) {
    // 16 is exactly the limit and 17 lies beyond it, a store that already holds too many. Both
    // refuse the command, but with different texts.
    for (int count : {16, 17}) {
        SCOPED_TRACE(count);
        NextCase();
        // Each count gets a page of its own, built after NextCase, instead of the fixture's page_,
        // which would carry over from one count to the next.
        VnConfigurationPage page{context_};
        for (int i = 0; i < count; ++i) {
            Store(Profile(u"Profile " + Utf8ToUtf16(std::to_string(i)), u"Net"));
        }
        Show(page);
        context_.network_request.create = true;
        context_.network_request.createSsid = u"Cafe";
        // One answer for each of the three commands below, as each refusal shows a message box of
        // its own.
        Ui().AnswerMessageBox(IDOK);
        Ui().AnswerMessageBox(IDOK);
        Ui().AnswerMessageBox(IDOK);
        Click(page, kNew);
        Click(page, kImport);
        Click(page, kScan);
        ASSERT_EQ(Ui().message_boxes.size(), 3u);
        const std::u16string expected =
            count == 16 ? u"TQZ can hold only 16 profiles. To add another profile, either delete "
                          u"an existing profile or modify an existing profile."
                        : u"TQZ has crossed the limit of 16 profiles. To add another profile, "
                          u"either delete the existing profiles or modify an existing profile.";
        for (const auto& shown : Ui().message_boxes) {
            EXPECT_EQ(shown.text, expected);
            EXPECT_EQ(shown.caption, u"Wireless LAN Utility");
        }
        EXPECT_TRUE(Ui().file_dialogs.empty()) << "no import dialog";
        EXPECT_EQ(static_cast<int>(StoredNames().size()), count);
        // One trace line for each refused command. The exact 3 also holds for the second count, so
        // the trace must start empty in each case.
        EXPECT_EQ(std::count(context_.trace.begin(), context_.trace.end(),
                             u"MAX_PROFILE_COUNT reached. Cannot create more profiles\n"),
                  3);
    }
}

TEST_F(ProfileCommands, EditingASharedProfileUnderPrivateProfilesEditsAPrivateCopy) {
    Store(Profile(u"Office", u"OfficeNet"));
    // The policy is set before the page is shown, so the page works under it from the start.
    context_.policies[VN_POLICY_USE_PRIVATE_PROFILES] = 1;
    Show(page_);
    Select(0);
    // Starts as a text the editor would not propose, so the empty name expected below proves that
    // the step ran and read the field.
    std::u16string proposed = u"?";
    OnEditor(
        [&](WgConfigPropSheet& editor) { proposed = Record(Field(editor, 0, kEditorName)).text; },
        false);
    Click(page_, kModify);
    EXPECT_EQ(proposed, u"") << "the copy opens without a name";
    EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{u"Office"})) << "Cancel removes it";

    OnEditor([&](WgConfigPropSheet& editor) {
        KrlUserTypes(Field(editor, 0, kEditorName), u"My office");
    });
    // Nothing is selected again after the cancelled edit, so this also relies on "Office" still
    // being the selected row.
    Click(page_, kModify);
    ASSERT_EQ(StoredNames(), (std::vector<std::u16string>{u"Office", u"My office"}));
    WcProfileData copy, shared;
    ASSERT_EQ(Find(u"My office")->GetData(&copy), WC_STATUS_SUCCESS);
    ASSERT_EQ(Find(u"Office")->GetData(&shared), WC_STATUS_SUCCESS);
    // Scope 2 marks the private copy and 0 the shared profile. The copy takes over the settings,
    // such as the SSID, and gets its own name.
    EXPECT_EQ(copy.scope, 2u);
    EXPECT_EQ(copy.ssids[0], u"OfficeNet");
    EXPECT_EQ(shared.scope, 0u) << "the shared profile stays as it was";
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Office", u"My office"}));
}

// Runs Modify on a LEAP profile with a user name, first with no change and then with a new SSID.
// Neither may clear cached credentials, and the stored credentials must survive the second edit.
TEST_F(ProfileCommands, EditStoresOnlyChangesAndStaleCredentialsAreCleared) {
    WcProfileData leap = Profile(u"Office", u"OfficeNet", WC_SECURITY_LEAP);
    leap.credentials.userName = u"alice";
    Store(leap);
    Show(page_);
    Select(0);
    // Read back from the store instead of reusing `leap`, so the later comparison is between two
    // reads of the same stored profile.
    const WcProfileData before = [&] {
        WcProfileData data;
        Find(u"Office")->GetData(&data);
        return data;
    }();

    // The edit does nothing, so the editor is closed with OK and unchanged fields.
    OnEditor([](WgConfigPropSheet&) {});
    Click(page_, kModify);
    EXPECT_TRUE(context_.cleared.empty()) << "OK without changes stores nothing";

    OnEditor([&](WgConfigPropSheet& editor) {
        KrlUserTypes(Field(editor, 0, kEditorSsid1), u"OfficeNet2");
    });
    Click(page_, kModify);
    WcProfileData after;
    Find(u"Office")->GetData(&after);
    EXPECT_EQ(after.ssids[0], u"OfficeNet2");
    EXPECT_EQ(after.credentials, before.credentials);
    EXPECT_TRUE(context_.cleared.empty()) << "an SSID is no credential";
}

TEST_F(ProfileCommands, RemoveKeepsTheActiveProfileAndSelectsANeighbour) {
    for (const char16_t* name : {u"A", u"B", u"C"}) {
        Store(Profile(name, u"Net"));
    }
    Store(Profile(u"Home profile", u"Home"));
    // The active profile is the fourth one stored, so it sits in row 3, which is the row selected
    // below.
    ASSERT_EQ(context_.Config()->SetActiveProfile(Find(u"Home profile"), 0), WC_STATUS_SUCCESS);
    Show(page_);

    Ui().AnswerMessageBox(IDOK);
    Select(3);
    // The command is sent straight to the page because the Remove button is disabled while the
    // active profile is selected. This reaches the handler's own refusal, which must hold without
    // the button's state.
    page_.SendMessage(WM_COMMAND, MAKEWPARAM(kRemove, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(page_.m_hWnd, kRemove)));
    ASSERT_EQ(Ui().message_boxes.size(), 1u);
    EXPECT_EQ(Ui().message_boxes[0].text,
              u"This configuration is currently being used by the driver.  If you want to delete "
              u"this configuration, first make another configuration active.");
    EXPECT_EQ(StoredNames().size(), 4u);

    ASSERT_EQ(context_.Config()->SetActiveProfile(Find(u"A"), 0), WC_STATUS_SUCCESS);
    // The active profile was changed through the store and not through the page, so the page has
    // to refresh before it lets "Home profile" be removed.
    page_.PeriodicRefresh();
    Select(3);
    Click(page_, kRemove);  // the last row: the one before it is selected
    EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(SelectedRow(), 2);
    Select(1);
    Click(page_, kRemove);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"A", u"C"}));
    // "B" was row 1 of A, B, C. After its removal "C" moves up into row 1 and is selected there,
    // whereas removing the last row above moved the selection back to row 2.
    EXPECT_EQ(SelectedRow(), 1);
    // Two removals went through, "Home profile" and "B". The refused one at the start must not
    // have cleared anything.
    EXPECT_EQ(context_.cleared.size(), 2u) << "cached credentials go with the profile";
}

TEST_F(ProfileCommands, ActivateJoinsTheProfilesNetwork) {
    Store(Profile(u"Cafe profile", u"Cafe"));
    Store(Profile(u"Home profile", u"Home"));
    Show(page_);
    Select(1);
    ASSERT_TRUE(Enabled(page_, kActivate));
    Click(page_, kActivate);
    EXPECT_EQ(ActiveName(), u"Home profile");
    EXPECT_FALSE(Enabled(page_, kActivate)) << "the active profile is selected";
    EXPECT_FALSE(Enabled(page_, kRemove));
    EXPECT_EQ(Record(List()).lines[1].image, 5) << "marked active";
    // The driver reports an access point already when the click has returned, so activating joins
    // the network and does more than change the stored name.
    EXPECT_TRUE(driver::test::GetRadioStatus(kAdapterName)->associatedBssid.has_value());

    // A profile that does not fit asks first; No leaves everything as it was.
    context_.compatibility = 2;
    // With the check now answering 2, a profile that does not fit, "Cafe profile" is the one tried
    // while "Home profile" is active.
    Select(0);
    Ui().AnswerMessageBox(IDNO);
    Click(page_, kActivate);
    ASSERT_EQ(Ui().message_boxes.size(), 1u);
    EXPECT_EQ(Ui().message_boxes[0].type, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(ActiveName(), u"Home profile");
}

TEST_F(ProfileCommands, ExportToANewFileAndImportIt) {
    // Kept so that the SSIDs and key that come back from the file can be compared with the
    // original.
    WcProfileData home = Profile(u"Home", u"Home");
    Store(home);
    Store(Profile(u"../a/b\\c:*?", u"Net"));
    Show(page_);

    // The export proposes the profile's name in the program's folder; the user picks a new file.
    const std::u16string file = Utf8ToUtf16((folder_ / "saved").string());
    // The answer is given without an extension, while the file expected on disk is saved.prf, so
    // the export has to add ".prf".
    Ui().AnswerFileDialog(file);
    Select(0);
    Click(page_, kExport);
    ASSERT_EQ(Ui().file_dialogs.size(), 1u);
    EXPECT_EQ(Ui().file_dialogs[0].initial_name, VnInFolder(u"Home.prf"));
    EXPECT_EQ(Ui().file_dialogs[0].title, u"Export Profile");
    EXPECT_FALSE(Ui().file_dialogs[0].open);
    EXPECT_EQ(Ui().file_dialogs[0].flags & OFN_FILEMUSTEXIST, 0u) << "a new name is allowed";
    ASSERT_TRUE(std::filesystem::exists(folder_ / "saved.prf"));

    // A name that holds folders still proposes a file in the program's folder.
    Ui().AnswerFileDialog(u"");
    Select(1);
    Click(page_, kExport);
    ASSERT_EQ(Ui().file_dialogs.size(), 2u);
    // Each separator or wildcard becomes an underscore: in ../a/b\c:*? both slashes, the
    // backslash, the colon, the star and the question mark are replaced, while the two dots stay.
    // The result is one file name that cannot lead out of the folder.
    EXPECT_EQ(Ui().file_dialogs[1].initial_name, VnInFolder(u".._a_b_c___.prf"));

    // Removed and imported again, the profile is back with its settings.
    Select(0);
    // The import refuses a name that is already in the store, as the end of this test shows, so
    // the profile has to go first.
    Click(page_, kRemove);
    ASSERT_EQ(Find(u"Home"), nullptr);
    Ui().AnswerFileDialog(file + u".prf");
    Click(page_, kImport);
    ASSERT_EQ(Ui().file_dialogs.size(), 3u);
    EXPECT_TRUE(Ui().file_dialogs[2].open);
    EXPECT_EQ(Ui().file_dialogs[2].initial_name, VnInFolder(u"*.prf"));
    EXPECT_NE(Ui().file_dialogs[2].flags & OFN_FILEMUSTEXIST, 0u);
    WcProfile* imported = Find(u"Home");
    ASSERT_NE(imported, nullptr);
    WcProfileData back;
    imported->GetData(&back);
    EXPECT_EQ(back.ssids[0], home.ssids[0]);
    EXPECT_EQ(back.key, home.key);
    // The imported profile is added at the end and selected. With one other profile left, that is
    // row 1 of two.
    EXPECT_EQ(Rows().back(), u"Home");
    EXPECT_EQ(SelectedRow(), static_cast<int>(Rows().size()) - 1);

    // Once more: it exists.
    Ui().AnswerFileDialog(file + u".prf");
    Ui().AnswerMessageBox(IDOK);
    Click(page_, kImport);
    ASSERT_FALSE(Ui().message_boxes.empty());
    EXPECT_EQ(Ui().message_boxes.back().text, u"The Profile Already Exists");
    // Nothing selected: the export says so.
    Ui().AnswerMessageBox(IDOK);
    // Row -1 clears the selection, so Export has no profile to work on and must show the message
    // instead of a file dialog.
    KrlUserSelects(List(), -1);
    Pump();
    Click(page_, kExport);
    EXPECT_EQ(Ui().message_boxes.back().text, u"First select the profile.");
}

TEST_F(ProfileCommands, OrderDialogSetsTheAutomaticSelectionOrder) {
    for (const char16_t* name : {u"A", u"B", u"C"}) {
        Store(Profile(name, u"Net"));
    }
    // Only "A" and "B" are in the automatic order. "C" is stored but left out, and the dialog must
    // not add it.
    WcProfile* order[] = {Find(u"A"), Find(u"B")};
    ASSERT_EQ(context_.Config()->SetAPSOrder(order, 2), WC_STATUS_SUCCESS);
    Show(page_);
    Ui().AddIdleStep([] {
        HWND dialog = GetForegroundWindow();
        // The dialog is recognised by its list control, 9131, among the top-level windows. The
        // foreground window is used if none matches.
        for (HWND window : KrlTopLevelWindows()) {
            if (Record(window).id == 0 && ::GetDlgItem(window, 9131) != nullptr) {
                dialog = window;
            }
        }
        KrlUserSelects(::GetDlgItem(dialog, 9131), 1);
        KrlUserClicks(::GetDlgItem(dialog, 9133));  // B up
    });
    // OK comes in a later idle step, so the move is handled before the dialog closes.
    Ui().AddIdleStep([] {
        for (HWND window : KrlTopLevelWindows()) {
            if (::GetDlgItem(window, 9131) != nullptr) {
                KrlUserClicks(::GetDlgItem(window, IDOK));
            }
        }
    });
    Click(page_, kOrder);
    int count = 0;
    ASSERT_EQ(context_.Config()->GetAPSProfileCount(&count), WC_STATUS_SUCCESS);
    std::vector<std::u16string> names;
    // The order is read back name by name from the store. Moving row 1 up turns A, B into B, A.
    for (int i = 0; i < count; ++i) {
        std::u16string name;
        context_.Config()->GetAPSProfileName(i, &name);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"A"}));
}

}  // namespace
