// The scan list columns and their registry form.
#include "vn_scan_columns.h"

#include <algorithm>

#include "guicore/guicore.h"
#include "scan_columns_ids.h"

namespace {

// Keeps the scan table's two ordered column lists as comma-joined decimal text in the registry and
// rebuilds them from it. A load begins with lists the caller has already filled, overwrites those
// whose value can be read, and then gives type 8 a place if neither list holds it. LoadScanColumns
// and SaveScanColumns hand both lists in and out, while ScanTableColumns starts from the defaults
// itself and returns just the selected list.
constexpr char16_t kAvailableValue[] = u"AvailableScanColumns";
constexpr char16_t kSelectedValue[] = u"SelectedScanColumns";

bool Holds(const VnColumnList& list, uint32_t type) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

// Replaces each list whose stored value can be read.
void ReadStoredLists(VnColumnList& available, VnColumnList& selected) {
    WgRegKey key;
    if (!key.OpenKey(HKEY_CURRENT_USER, kVnScanColumnsKey)) {
        return;
    }
    std::u16string text;
    // The two values are read independently, so one missing value does not stop the other list
    // from being replaced.
    if (key.GetValue(kAvailableValue, &text)) {
        available = ParseColumnList(text);
    }
    if (key.GetValue(kSelectedValue, &text)) {
        selected = ParseColumnList(text);
    }
    key.CloseKey();
}

void Insert11n(const VnColumnList& available, VnColumnList& selected) {
    if (!Holds(available, kVnColumn11n) && !Holds(selected, kVnColumn11n)) {
        // An empty list has no position 1, so the insertion point falls back to its start.
        // Otherwise {1, 2, 3, 4, 5, 6} becomes {1, 8, 2, 3, 4, 5, 6}.
        selected.insert(selected.begin() + (selected.empty() ? 0 : 1), kVnColumn11n);
    }
}

}  // namespace

VnColumnList DefaultAvailableColumns() {
    return {kVnColumnBssid};
}

VnColumnList DefaultSelectedColumns() {
    return {kVnColumnPrivacy, kVnColumnSuper,   kVnColumnXr,
            kVnColumnSignal,  kVnColumnChannel, kVnColumnMode};
}

UINT ScanColumnNameId(uint32_t type) {
    static constexpr UINT kNames[] = {IDS_COLUMN_PRIVACY, IDS_COLUMN_SUPER,   IDS_COLUMN_XR,
                                      IDS_COLUMN_SIGNAL,  IDS_COLUMN_CHANNEL, IDS_COLUMN_MODE,
                                      IDS_COLUMN_BSSID,   IDS_COLUMN_11N};
    // Types count from 1 and the array from 0. Testing for at least 1 first keeps type 0 from
    // wrapping in the subtraction.
    return type >= 1 && type <= std::size(kNames) ? kNames[type - 1] : 0;
}

std::u16string FormatColumnList(const VnColumnList& list) {
    std::u16string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i != 0) {
            text += u',';
        }
        for (char digit : std::to_string(list[i])) {
            text += static_cast<char16_t>(digit);
        }
    }
    return text;
}

VnColumnList ParseColumnList(const std::u16string& text) {
    VnColumnList list;
    if (text.empty()) {
        return list;
    }
    // The added comma ends the last entry like the others, so "7,8" is scanned as "7,8," and gives
    // {7, 8}.
    const std::u16string terminated = text + u',';
    size_t start = 0;
    for (size_t comma = terminated.find(u','); comma != std::u16string::npos;
         start = comma + 1, comma = terminated.find(u',', start)) {
        uint32_t value = 0;
        // Reading stops at the first character that is no digit, but the entry still counts:
        // "5a,,3" gives {5, 0, 3}.
        for (size_t i = start; i < comma && terminated[i] >= u'0' && terminated[i] <= u'9'; ++i) {
            value = value * 10 + static_cast<uint32_t>(terminated[i] - u'0');
        }
        list.push_back(value);
    }
    return list;
}

void LoadScanColumns(VnColumnList& available, VnColumnList& selected) {
    ReadStoredLists(available, selected);
    Insert11n(available, selected);
}

void SaveScanColumns(const VnColumnList& available, const VnColumnList& selected) {
    WgRegKey key;
    if (!key.CreateKey(HKEY_CURRENT_USER, kVnScanColumnsKey)) {
        return;
    }
    key.SetValue(kAvailableValue, FormatColumnList(available));
    key.SetValue(kSelectedValue, FormatColumnList(selected));
    key.CloseKey();
}

VnColumnList ScanTableColumns() {
    VnColumnList available = DefaultAvailableColumns();
    VnColumnList selected = DefaultSelectedColumns();
    ReadStoredLists(available, selected);
    // This fallback exists just for the table. LoadScanColumns leaves two stored empty lists empty
    // apart from the inserted type 8.
    if (available.empty() && selected.empty()) {
        available = DefaultAvailableColumns();
        selected = DefaultSelectedColumns();
    }
    Insert11n(available, selected);
    return selected;
}
