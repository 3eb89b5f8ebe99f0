// What the layer holds about each window, as the back ends read it. Records are read and changed
// on the user-interface thread only (titles and visibility are also read by the window
// directory's thread under KrlWindowRecordLock).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "window/types.h"

class CWnd;

enum class KrlWindowKind {
    Window,  // a plain window (top-level or child)
    Dialog,  // a dialog or property page
    Sheet,   // a property sheet (a dialog with a tab strip and pages)
    Button,
    CheckBox,
    RadioButton,
    GroupBox,
    Static,
    Edit,
    ListBox,
    ComboBox,
    ListView,
    Progress,
    Slider,
    Tab,
};

struct KrlListLine {
    KrlListLine() = default;
    explicit KrlListLine(std::u16string line_text) : text(std::move(line_text)) {}
    std::u16string text;
    ULONG_PTR data = 0;
    std::vector<std::u16string> columns;  // list view: sub-item texts after the first
    int image = -1;
    int height = 0;  // owner-draw variable list box: from WM_MEASUREITEM
    UINT state = 0;  // list view: LVIS_SELECTED, LVIS_FOCUSED
};

struct KrlWindowRecord {
    HWND hwnd = nullptr;
    KrlWindowKind kind = KrlWindowKind::Window;
    int id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::u16string text;
    HWND parent = nullptr;  // null for a top-level window
    HWND owner = nullptr;   // top-level windows: the owner
    std::vector<HWND> children;
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    RECT rect{};  // in the parent's client pixels (top-level: screen pixels)
    WINDOWPLACEMENT placement{};
    CWnd* object = nullptr;
    HMENU menu = nullptr;
    HMENU system_menu = nullptr;
    HICON big_icon = nullptr;
    HICON small_icon = nullptr;
    HFONT font = nullptr;
    std::vector<KrlListLine> lines;            // list box, combo box, list view rows
    std::vector<std::u16string> column_names;  // list view
    std::vector<int> column_widths;
    int selection = -1;                 // list and combo box; active page of a tab strip
    int check = 0;                      // buttons
    int position = 0;                   // progress, slider
    COLORREF bar_colour = 0xFF000000u;  // progress: the bar's colour (CLR_DEFAULT: the system's)
    HANDLE image = nullptr;             // static: the picture shown (an HBITMAP of the layer)
    int range_min = 0, range_max = 100;
    int horizontal_extent = 0;    // list box
    int text_limit = 0;           // edit
    HANDLE image_list = nullptr;  // list view (a CImageList*)
    DWORD thread = 0;
};

// Guards the fields the window directory's thread reads (text, visible) and the table.
std::recursive_mutex& KrlWindowRecordLock();
// The record of a window of this process, or null.
KrlWindowRecord* KrlFindWindowRecord(HWND window);
// This process's top-level windows in creation order.
std::vector<HWND> KrlTopLevelWindows();
