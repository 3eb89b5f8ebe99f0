// The columns of the available-networks table: the catalogue of column types, the two persisted
// lists (available and selected, in order) and their registry form, HKEY_CURRENT_USER
// "SOFTWARE\Veltrix\Tqz\Settings\" "AvailableScanColumns" and "SelectedScanColumns", each the
// types as decimal numbers joined by commas ("" for an empty list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "window/types.h"

using VnColumnList = std::vector<uint32_t>;

// Column types; the network name column is always first and in neither list.
enum VnScanColumn : uint32_t {
    kVnColumnPrivacy = 1,
    kVnColumnSuper = 2,
    kVnColumnXr = 3,
    kVnColumnSignal = 4,
    kVnColumnChannel = 5,
    kVnColumnMode = 6,
    kVnColumnBssid = 7,
    kVnColumn11n = 8,
};

inline constexpr char16_t kVnScanColumnsKey[] = u"SOFTWARE\\Veltrix\\Tqz\\Settings\\";

// The lists before anything is read: available {7}, selected {1, 2, 3, 4, 5, 6}.
VnColumnList DefaultAvailableColumns();
VnColumnList DefaultSelectedColumns();

// The name's string id of a column type; 0 for a number outside the catalogue.
UINT ScanColumnNameId(uint32_t type);

// The stored text of a list and back: entry i is the leading decimal digits before the i-th comma
// (0 when there are none); the empty text is the empty list.
std::u16string FormatColumnList(const VnColumnList& list);
VnColumnList ParseColumnList(const std::u16string& text);

// Replaces each list whose value can be read; a missing value leaves its list as it was. Then,
// when type 8 is in neither list, inserts it into the selected list after its first entry (first
// when the list is empty). Nothing is written back.
void LoadScanColumns(VnColumnList& available, VnColumnList& selected);
// Writes both lists (available first); nothing when the key cannot be created.
void SaveScanColumns(const VnColumnList& available, const VnColumnList& selected);

// The columns of the networks table after the network name: the selected list as loaded over the
// defaults; when both stored lists are empty, the table falls back to the defaults, as though
// nothing were stored.
VnColumnList ScanTableColumns();
