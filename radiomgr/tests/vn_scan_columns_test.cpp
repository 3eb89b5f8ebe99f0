// The scan list columns: the stored lists through the registry, the networks table's columns and
// the dialog that edits them, on the headless back end.
#include <gtest/gtest.h>

#include <optional>

#include "guicore/guicore.h"
#include "registry_testing/temp_registry.h"
#include "scan_columns_ids.h"
#include "vn_scan_columns_dlg.h"
#include "window_testing/headless_fixture.h"

namespace {

// Checks how the scan list's columns are kept as two comma-separated lists of numbers in the
// registry, one for available and one for selected columns. The tests write raw texts with Store,
// let the loading code or the dialog work on them, and compare both the lists in memory and the
// text left in the registry. The dialog tests queue their user actions as idle steps before
// DoModal, which then runs them while the dialog is open. Since the registry key is shared by the
// tests, it is deleted before each one.
constexpr char16_t kAvailable[] = u"AvailableScanColumns";
constexpr char16_t kSelected[] = u"SelectedScanColumns";

class ScanColumns : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        RegDeleteTreeW(HKEY_CURRENT_USER, kVnScanColumnsKey);
    }
    // Stores the values given; a missing one is deleted.
    static void Store(std::optional<std::u16string> available,
                      std::optional<std::u16string> selected) {
        WgRegKey key;
        ASSERT_TRUE(key.CreateKey(HKEY_CURRENT_USER, kVnScanColumnsKey));
        // The key is created even when both values are absent, so the "no values" case tests a key
        // that exists but is empty. Deleting also removes what the case before had stored.
        for (auto [name, value] : {std::pair{kAvailable, available}, {kSelected, selected}}) {
            if (value) {
                key.SetValue(name, *value);
            } else {
                key.DeleteValue(name);
            }
        }
    }
    static std::u16string Stored(const char16_t* name) {
        WgRegKey key;
        // Lets a check tell a key that is not there from a list stored as an empty text.
        std::u16string text = u"<missing>";
        if (key.OpenKey(HKEY_CURRENT_USER, kVnScanColumnsKey)) {
            key.GetValue(name, &text);
        }
        return text;
    }
    static std::vector<std::u16string> Lines(HWND list) {
        std::vector<std::u16string> texts;
        for (const KrlListLine& line : Record(list).lines) {
            texts.push_back(line.text);
        }
        return texts;
    }
};

// Column 8 is the 11n column. When neither list holds it, it goes in as the second selected entry,
// so 1,2,3 becomes 1,8,2,3 and a lone 4 becomes 4,8; an empty list gets it as its only entry.
TEST_F(ScanColumns, LoadingInsertsThe11nColumnUnlessAListHoldsItAndTheTableFallsBack) {
    struct Case {
        const char* name;
        std::optional<std::u16string> available, selected;
        VnColumnList loaded_available, loaded_selected, table;
    };
    const VnColumnList all = {1, 8, 2, 3, 4, 5, 6};
    // In the last row "12x,,3," splits into 12, 0, 3 and 0, as an empty part counts as 0, and 8
    // then goes in at the second place. The table falls back when both lists are stored empty, but
    // not when every column is available: there the user has chosen to show none.
    const Case cases[] = {
        {"no values", std::nullopt, std::nullopt, {7}, all, all},
        {"the defaults stored", u"7", u"1,2,3,4,5,6", {7}, all, all},
        {"available holds 8",
         u"7,8",
         u"1,2,3,4,5,6",
         {7, 8},
         {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6}},
        // Both empty: only the 11n column is inserted; the table falls back to the defaults.
        {"both empty", u"", u"", {}, {8}, all},
        {"every column available", u"7,1,2,3,4,5,6,8", u"", {7, 1, 2, 3, 4, 5, 6, 8}, {}, {}},
        {"only one value stored", std::nullopt, u"4", {7}, {4, 8}, {4, 8}},
        {"digits before each comma", u"7", u"12x,,3,", {7}, {12, 8, 0, 3, 0}, {12, 8, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.available, c.selected);
        // The lists go in holding the defaults, which stand for a value that is not stored.
        VnColumnList available = DefaultAvailableColumns();
        VnColumnList selected = DefaultSelectedColumns();
        LoadScanColumns(available, selected);
        EXPECT_EQ(available, c.loaded_available);
        EXPECT_EQ(selected, c.loaded_selected);
        EXPECT_EQ(ScanTableColumns(), c.table);
        if (c.available) {
            EXPECT_EQ(Stored(kAvailable), *c.available) << "loading writes nothing back";
        }
    }
}

TEST_F(ScanColumns, SavedListsReadBackInTheStoredForm) {
    // Each pair holds 8 in one of its lists, so loading inserts nothing and the lists must come
    // back exactly as saved.
    const std::pair<VnColumnList, VnColumnList> cases[] = {
        {{7}, {1, 8, 2}}, {{}, {6, 5, 4, 3, 2, 1, 7, 8}}, {{1, 2, 3, 4, 5, 6, 7, 8}, {}}};
    for (const auto& [available, selected] : cases) {
        SaveScanColumns(available, selected);
        EXPECT_EQ(Stored(kAvailable), FormatColumnList(available));
        // A number that is in none of the saved lists, so the check fails if loading adds to a
        // list or leaves it alone instead of replacing it, above all where the saved list is
        // empty.
        VnColumnList read_available = {99};
        VnColumnList read_selected = {99};
        LoadScanColumns(read_available, read_selected);
        EXPECT_EQ(read_available, available);
        EXPECT_EQ(read_selected, selected);
    }
    SaveScanColumns({7}, {1, 8, 2});
    EXPECT_EQ(Stored(kSelected), u"1,8,2");
}

// The dialog over stored 7 and 1,2,3,4,5,6: 11n inserted; Add, Remove, Up and Down and their
// states; OK saves what the boxes show, Cancel nothing.
TEST_F(ScanColumns, DialogEditsTheListsAndOkSavesThem) {
    Store(u"7", u"1,2,3,4,5,6");
    VnScanColumnsDlg dialog;
    // Looked up anew on each call, because the dialog has a window only while DoModal runs.
    auto item = [&](int id) {
        return ::GetDlgItem(dialog.m_hWnd, id);
    };
    auto enabled = [&](int id) {
        return Record(item(id)).enabled;
    };
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Record(dialog.m_hWnd).text, u"Configure Scan List Columns");
        EXPECT_EQ(Lines(item(IDC_AVAILABLE_COLUMNS)), std::vector<std::u16string>{u"BSSID"});
        EXPECT_EQ(Lines(item(IDC_SELECTED_COLUMNS)),
                  (std::vector<std::u16string>{u"Privacy", u"11n", u"Super", u"XR",
                                               u"Signal Strength", u"Channel", u"Wireless Mode"}));
        EXPECT_EQ(Record(item(IDC_SELECTED_COLUMNS)).selection, 0);
        EXPECT_TRUE(enabled(IDC_COLUMN_ADD));
        EXPECT_FALSE(enabled(IDC_COLUMN_UP)) << "the first entry cannot move up";
        EXPECT_TRUE(enabled(IDC_COLUMN_DOWN));
        KrlUserClicks(item(IDC_COLUMN_ADD));  // BSSID to the end of the selected list
    });
    // Each action has its own idle step, so the dialog has handled the click before the next step
    // checks the buttons.
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Record(item(IDC_AVAILABLE_COLUMNS)).lines.size(), 0u);
        EXPECT_FALSE(enabled(IDC_COLUMN_ADD));
        // After Add the selected list is 1,8,2,3,4,5,6,7, so BSSID, column 7, is at index 7. Up
        // swaps it with column 6 and takes it to index 6.
        KrlUserSelects(item(IDC_SELECTED_COLUMNS), 7);  // BSSID, the last
    });
    Ui().AddIdleStep([&] {
        EXPECT_FALSE(enabled(IDC_COLUMN_DOWN)) << "the last entry cannot move down";
        KrlUserClicks(item(IDC_COLUMN_UP));
    });
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Record(item(IDC_SELECTED_COLUMNS)).selection, 6)
            << "the moved entry stays chosen";
        KrlUserSelects(item(IDC_SELECTED_COLUMNS), 0);
    });
    Ui().AddIdleStep([&] { KrlUserClicks(item(IDC_COLUMN_REMOVE)); });  // Privacy
    Ui().AddIdleStep([&] {
        // The text still lacks 8, although the dialog has shown 11n since it opened, so the
        // inserted column is not written early either.
        EXPECT_EQ(Stored(kSelected), u"1,2,3,4,5,6") << "nothing written before OK";
        KrlUserClicks(item(IDOK));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Stored(kAvailable), u"1");
    // Removing Privacy, column 1, from 1,8,2,3,4,5,7,6 leaves this list, and column 1 is then the
    // only available one.
    EXPECT_EQ(Stored(kSelected), u"8,2,3,4,5,7,6");

    VnScanColumnsDlg cancelled;
    Ui().AddIdleStep([&] {
        // Remove acts on the entry chosen when the dialog opens, so there is a change for Cancel
        // to throw away.
        KrlUserClicks(::GetDlgItem(cancelled.m_hWnd, IDC_COLUMN_REMOVE));
        KrlUserClicks(::GetDlgItem(cancelled.m_hWnd, IDCANCEL));
    });
    ASSERT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(Stored(kSelected), u"8,2,3,4,5,7,6");
}

// A number outside the catalogue stays in its list unseen; the entries after it still move as the
// box shows them.
TEST_F(ScanColumns, UnknownTypesStayInTheListAndDoNotShiftTheMovedEntry) {
    Store(u"7", u"1,99,2,8");
    VnScanColumnsDlg dialog;
    auto item = [&](int id) {
        return ::GetDlgItem(dialog.m_hWnd, id);
    };
    Ui().AddIdleStep([&] {
        EXPECT_EQ(Lines(item(IDC_SELECTED_COLUMNS)),
                  (std::vector<std::u16string>{u"Privacy", u"Super", u"11n"}));
        // Row 1 of the box is index 2 of the list, because 99 has no row. Using the row as the
        // index would move 99 instead of 2.
        KrlUserSelects(item(IDC_SELECTED_COLUMNS), 1);  // Super
    });
    Ui().AddIdleStep([&] { KrlUserClicks(item(IDC_COLUMN_REMOVE)); });
    Ui().AddIdleStep([&] { KrlUserClicks(item(IDOK)); });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // 99 keeps its place through saving, and the removed 2 is added behind the 7 in the available
    // list.
    EXPECT_EQ(Stored(kSelected), u"1,99,8");
    EXPECT_EQ(Stored(kAvailable), u"7,2");
}

}  // namespace
