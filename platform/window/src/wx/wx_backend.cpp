// The real-window back end: native mirrors of the layer's records.
//
// Every native window is created, changed and destroyed on the user-interface thread from
// WindowChanged; native events turn into the layer's input calls (window/backend.h), so the
// layer's rules (notifications, keys, modal loops) are the same as on the headless back end.
// The layer's loop waits in WaitForWork, which runs the toolkit's loop for one dispatch.
// The layer's headers first: the toolkit's headers define TRUE and FALSE as macros.
#include "window/wx_backend.h"
#include "window/backend.h"
#include "window/controls.h"
#include "window/file_dialog.h"
#include "window/image.h"
#include "window/menu.h"
#include "window/menu_record.h"
#include "window/resources.h"
#include "window/user.h"
#include "window/window_record.h"
#include "wx_surface.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/taskbar.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/vlbox.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Menu command ids are translated: the toolkit's ids stay below 0x7FFF.
class CommandIds {
public:
    // Gives a layer command the same toolkit id each time it is asked for, so one command shown in
    // a bar and in a popup comes back alike. The first command gets wxID_HIGHEST + 1, the next new
    // one the id after it; entries are never removed.
    int ToWx(UINT command) {
        auto it = to_wx_.find(command);
        if (it != to_wx_.end()) {
            return it->second;
        }
        int id = next_++;
        to_wx_[command] = id;
        from_wx_[id] = command;
        return id;
    }
    // Returns 0 for an id ToWx never handed out. Callers read 0 as "no command", so an event from
    // a stock toolkit id posts nothing.
    UINT FromWx(int id) const {
        auto it = from_wx_.find(id);
        return it == from_wx_.end() ? 0 : it->second;
    }

private:
    std::map<UINT, int> to_wx_;
    std::map<int, UINT> from_wx_;
    // Starting above wxID_HIGHEST keeps these ids clear of the toolkit's stock ids, which carry
    // labels and behaviour of their own.
    int next_ = wxID_HIGHEST + 1;
};

// One table serves the whole process: the menu builders write it and the event handlers read it
// back, so both directions must go through this instance.
CommandIds& Commands() {
    static CommandIds ids;
    return ids;
}

// Declared ahead because FillMenu and BuildMenu call each other, once for each level of submenu.
wxMenu* BuildMenu(HMENU menu);

// Gives a toolkit menu the items of a menu record, in place of those it had.
void FillMenu(wxMenu* built, HMENU menu) {
    // Position 0 is taken each time because the remaining items move up after a removal. Destroy
    // also deletes a submenu hanging from the item, where Remove would hand it back to the caller.
    while (built->GetMenuItemCount() > 0) {
        built->Destroy(built->FindItemByPosition(0));
    }
    // Looked up after the clearing, so a handle without a record leaves the menu empty rather than
    // showing its old items.
    KrlMenuRecord* record = KrlFindMenuRecord(menu);
    if (record == nullptr) {
        return;
    }
    for (const KrlMenuItem& item : record->items) {
        wxString text = KrlToWx(item.text);
        // In a toolkit label a tab starts an accelerator that the toolkit would register by
        // itself. With spaces the shortcut is plain text: "Open\tCtrl+O" becomes "Open    Ctrl+O",
        // and the key stays with whoever handles it now.
        text.Replace("\t", "    ");
        if ((item.flags & MF_SEPARATOR) != 0) {
            built->AppendSeparator();
        } else if ((item.flags & MF_POPUP) != 0) {
            // The submenu is built completely before it is attached; from then on the parent menu
            // owns it.
            wxMenuItem* sub = built->AppendSubMenu(BuildMenu(item.submenu), text);
            sub->Enable((item.flags & MF_GRAYED) == 0);
        } else {
            int id = Commands().ToWx(item.id);
            // Check may be called only on an item made checkable, so the kind of item is chosen
            // from the flag before its state is set.
            wxMenuItem* made = (item.flags & MF_CHECKED) != 0 ? built->AppendCheckItem(id, text)
                                                              : built->Append(id, text);
            if ((item.flags & MF_CHECKED) != 0) {
                made->Check(true);
            }
            made->Enable((item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
        }
    }
}

// The caller owns the result until it passes it on: SetMenuBar gives it to a bar, FillMenu to a
// parent menu, and TrackPopupMenu keeps it in a unique_ptr.
wxMenu* BuildMenu(HMENU menu) {
    auto* built = new wxMenu;
    FillMenu(built, menu);
    return built;
}

// Copies the pixels row by row; in an image 16 wide, x = 2 and y = 1 is pixel 1 * 16 + 2 = 18.
// Transparency is all or nothing: the one marker colour gets alpha 0, every other pixel 255.
wxBitmap ToBitmap(const KrlImage& image) {
    wxImage converted(image.width, image.height);
    // The image has no alpha channel until this call, and SetAlpha below needs one.
    converted.InitAlpha();
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            COLORREF pixel = image.pixels[static_cast<size_t>(y * image.width + x)];
            bool clear = pixel == KRL_TRANSPARENT_PIXEL;
            converted.SetRGB(x, y, GetRValue(pixel), GetGValue(pixel), GetBValue(pixel));
            converted.SetAlpha(x, y, clear ? 0 : 255);
        }
    }
    return wxBitmap(converted);
}

// The tray host of the screen: the owner of the system-tray selection (asked on a connection
// of our own, which lives as long as the process).
Window TrayHostWindow() {
    // Opened on the first call and kept. A failed opening is kept too, so later calls return None
    // without another attempt.
    static Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return None;
    }
    char name[64];
    // The selection is named after the screen: screen 0 gives "_NET_SYSTEM_TRAY_S0".
    std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(display));
    // False lets the atom be created if nobody has used the name yet, so the query has a valid
    // atom even before a first tray host starts. Without an owner the answer is None.
    return XGetSelectionOwner(display, XInternAtom(display, name, False));
}

// An owner-drawn list box: each line is drawn by the layer's WM_DRAWITEM, without highlight.
class OwnerDrawList : public wxVListBox {
public:
    // Keeps the handle, not the record, and looks the record up on each use, so a record that has
    // gone is noticed instead of being followed through an old pointer. The list stays empty until
    // Refill is called.
    OwnerDrawList(wxWindow* parent, HWND list) : wxVListBox(parent, wxID_ANY), list_(list) {
        Bind(wxEVT_LISTBOX,
             [this](wxCommandEvent& event) { KrlUserSelects(list_, event.GetSelection()); });
    }
    // The control stores no text, just a line count. This must run after lines are added or
    // removed; the repaint then fetches their contents from the record.
    void Refill() {
        KrlWindowRecord* record = KrlFindWindowRecord(list_);
        SetItemCount(record != nullptr ? record->lines.size() : 0);
        Refresh();
    }

private:
    wxCoord OnMeasureItem(size_t n) const override {
        KrlWindowRecord* record = KrlFindWindowRecord(list_);
        // The toolkit may ask about a line the record has already lost, as its count changes only
        // in Refill. Such a line, and one without a height of its own, measures 16 pixels.
        if (record == nullptr || n >= record->lines.size()) {
            return 16;
        }
        return record->lines[n].height > 0 ? record->lines[n].height : 16;
    }
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override {
        // The surface takes the row's top left corner as its origin, so the layer draws every line
        // in row coordinates, wherever the list is scrolled.
        KrlWxSurface surface(dc, rect.GetTopLeft());
        KrlPaintOwnerDrawList(list_, surface, static_cast<int>(n), rect.width, 1);
    }
    // Replaces the base class's background, which would paint the selected row in the highlight
    // colour; here selected and unselected rows are filled alike.
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t /*n*/) const override {
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
    }

    HWND list_;
};

// A progress bar drawn by the layer: the toolkit's gauge has no bar colour, and the pages colour
// their signal bar. The filled part takes the record's colour (CLR_DEFAULT: the highlight).
class ProgressBar : public wxPanel {
public:
    ProgressBar(wxWindow* parent, HWND bar, wxPoint at, wxSize size)
        : wxPanel(parent, wxID_ANY, at, size, wxBORDER_SUNKEN), bar_(bar) {
        // Tells the toolkit not to erase the background first. Paint must therefore cover the
        // whole client area itself, which its first rectangle does.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    }

private:
    void Paint() {
        // A paint handler must create this object even when it draws nothing, so it comes before
        // the early return.
        wxPaintDC dc(this);
        wxSize size = GetClientSize();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
        dc.DrawRectangle(0, 0, size.x, size.y);
        KrlWindowRecord* record = KrlFindWindowRecord(bar_);
        // An empty or reversed range would divide by zero or by a negative number below; the bar
        // then shows its background alone.
        if (record == nullptr || record->range_max <= record->range_min) {
            return;
        }
        // Multiplies before dividing, in 64 bits so that a wide range cannot overflow. With a
        // width of 200, a range of 0 to 100 and position 25, 200 * 25 / 100 fills 50 pixels;
        // dividing first would give 0.
        int filled =
            static_cast<int>(static_cast<int64_t>(size.x) * (record->position - record->range_min) /
                             (record->range_max - record->range_min));
        COLORREF colour = record->bar_colour;
        wxColour fill = colour == CLR_DEFAULT
                            ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)
                            : wxColour(GetRValue(colour), GetGValue(colour), GetBValue(colour));
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(0, 0, filled, size.y);
    }

    HWND bar_;
};

// One icon in the tray and the last values it was given. The event handlers hold a reference to
// this object, so it must keep its address for as long as the icon exists; the map therefore
// stores it through a unique_ptr.
struct TrayIcon {
    std::unique_ptr<wxTaskBarIcon> icon;
    HWND owner;
    UINT id;
    UINT callback = 0;
    // The picture and the tip are remembered because SetIcon takes both at once, while a caller
    // may change just one of them.
    wxIcon image;
    wxString tip;
};

class WxBackend final : public IKrlWindowBackend {
public:
    // Text is measured on a memory context that needs a bitmap selected, hence the 1 by 1 one. The
    // three members are initialised in the order they are declared, each using the one before it,
    // so their declarations must keep that order.
    WxBackend() : measure_bitmap_(1, 1), measure_dc_(measure_bitmap_), measure_(measure_dc_) {
        measure_dc_.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        loop_ = std::make_unique<wxGUIEventLoop>();
        // The layer drives this loop by single dispatches and never runs it, so it has to be made
        // the active loop by hand. Wake-ups are sent to the active loop.
        wxEventLoopBase::SetActive(loop_.get());
        // Read before the timer starts, so a tray host already present at start-up is not
        // announced as a new one.
        tray_host_ = TrayHostWindow();
        tray_poll_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CheckTrayHost(); });
        tray_poll_.Start(200);
    }

    // Brings the native side in line with the record, which holds the truth. Creation is handled
    // before the lookup since no native window exists yet; any other change to a window without
    // one is dropped, because Create reads the current state from the record anyway.
    void WindowChanged(HWND window, KrlWindowChange change) override {
        KrlWindowRecord* record = KrlFindWindowRecord(window);
        if (record == nullptr) {
            return;
        }
        if (change == KrlWindowChange::Created) {
            Create(*record);
            return;
        }
        auto it = natives_.find(window);
        if (it == natives_.end()) {
            return;
        }
        wxWindow* native = it->second;
        // The record must still exist at this point: Forget walks its list of children, and
        // without a record the function has already returned above.
        if (change == KrlWindowChange::Destroyed) {
            Forget(*record);
            return;
        }
        Update(*record, native, change);
    }

    // Splits the type into its button part and its icon part. MB_YESNO | MB_ICONQUESTION is 0x24:
    // the low digit selects Yes and No, the high digit the question icon. Button sets not listed
    // get a single OK. A null or unmirrored owner gives a dialog without a parent.
    int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
                   UINT type) override {
        long style = 0;
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            style = wxOK | wxCANCEL;
            break;
        case MB_YESNO:
            style = wxYES_NO;
            break;
        case MB_YESNOCANCEL:
            style = wxYES_NO | wxCANCEL;
            break;
        default:
            style = wxOK;
            break;
        }
        switch (type & 0xF0) {
        case MB_ICONERROR:
            style |= wxICON_ERROR;
            break;
        case MB_ICONWARNING:
            style |= wxICON_WARNING;
            break;
        case MB_ICONQUESTION:
            style |= wxICON_QUESTION;
            break;
        case MB_ICONINFORMATION:
            style |= wxICON_INFORMATION;
            break;
        default:
            break;
        }
        wxMessageDialog dialog(Native(owner), KrlToWx(text), KrlToWx(caption), style);
        switch (dialog.ShowModal()) {
        case wxID_OK:
            return IDOK;
        case wxID_YES:
            return IDYES;
        case wxID_NO:
            return IDNO;
        default:
            return IDCANCEL;
        }
    }

    // Turns the filter's NUL-ended parts into the toolkit's "|" list: "Text", NUL, "*.txt", NUL,
    // NUL becomes "Text|*.txt", and the loop stops at the empty part. The request's chosen path is
    // written on OK alone; on cancel the request stays as it was.
    bool FileDialog(KrlFileDialogRequest& request) override {
        wxString wildcard;
        for (size_t at = 0; at < request.filter.size() && request.filter[at] != 0;) {
            size_t end = request.filter.find(u'\0', at);
            if (!wildcard.empty()) {
                wildcard += "|";
            }
            wildcard += KrlToWx(request.filter.substr(at, end - at));
            at = end + 1;
        }
        wxFileDialog dialog(
            Native(request.owner), KrlToWx(request.title), wxEmptyString,
            KrlToWx(request.initial_name), wildcard,
            (request.open ? wxFD_OPEN : wxFD_SAVE) |
                ((request.flags & OFN_FILEMUSTEXIST) != 0 ? wxFD_FILE_MUST_EXIST : 0) |
                ((request.flags & OFN_OVERWRITEPROMPT) != 0 ? wxFD_OVERWRITE_PROMPT : 0));
        if (dialog.ShowModal() != wxID_OK) {
            return false;
        }
        request.chosen = KrlFromWx(dialog.GetPath());
        return true;
    }

    // A hidden owner has no native window to pop from: the menu then pops from the owner's
    // tray icon, or from a small frame at the pointer.
    UINT TrackPopupMenu(HMENU menu, POINT at, HWND owner) override {
        // No bar or parent menu takes this one, so it is deleted here once the choice is known.
        std::unique_ptr<wxMenu> built(BuildMenu(menu));
        int chosen = wxID_NONE;
        // The tray icon's PopupMenu does not return the choice, so it is caught from the menu's
        // own event. The other two branches overwrite the variable with their return value.
        built->Bind(wxEVT_MENU, [&chosen](wxCommandEvent& event) { chosen = event.GetId(); });
        wxWindow* native = Native(owner);
        if (native != nullptr && native->IsShownOnScreen()) {
            // The point arrives in screen coordinates, but the toolkit places the menu relative to
            // the window's client area.
            chosen = native->GetPopupMenuSelectionFromUser(
                *built, native->ScreenToClient(wxPoint(at.x, at.y)));
        } else if (TrayIcon* icon = TrayIconOf(owner)) {
            icon->icon->PopupMenu(built.get());
        } else {
            // The frame stands at the requested point, so its own (0, 0) is where the menu must
            // open. It is closed with the end of this block.
            wxFrame anchor(nullptr, wxID_ANY, wxEmptyString, wxPoint(at.x, at.y), wxSize(1, 1),
                           wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_NONE);
            anchor.Show();
            chosen = anchor.GetPopupMenuSelectionFromUser(*built, wxPoint(0, 0));
        }
        // Translates back to the layer's command; a menu dismissed without a choice gives 0.
        return chosen == wxID_NONE ? 0 : Commands().FromWx(chosen);
    }

    // Icons are identified by owner window and id together. Without a tray host every action
    // fails, and the entries already held are left alone.
    bool NotifyIcon(DWORD action, const NOTIFYICONDATAW& data) override {
        if (TrayHostWindow() == None) {
            return false;
        }
        auto key = std::make_pair(data.hWnd, data.uID);
        auto it = tray_.find(key);
        if (action == NIM_DELETE) {
            if (it == tray_.end()) {
                return false;
            }
            it->second->icon->RemoveIcon();
            tray_.erase(it);
            return true;
        }
        if (action == NIM_ADD) {
            // Adding an icon that is already known replaces it. That is what happens when a window
            // adds its icon again on hearing "TaskbarCreated": the entry made for the former host
            // is still in the map.
            if (it != tray_.end()) {
                it->second->icon->RemoveIcon();
                tray_.erase(it);
            }
            auto made = std::make_unique<TrayIcon>();
            made->icon = std::make_unique<wxTaskBarIcon>();
            made->owner = data.hWnd;
            made->id = data.uID;
            // The handlers capture a reference to the object itself. Moving the unique_ptr into
            // the map on the next line moves the pointer, not the object, so the reference stays
            // good.
            BindTray(*made);
            it = tray_.emplace(key, std::move(made)).first;
        } else if (it == tray_.end()) {
            return false;
        }
        TrayIcon& icon = *it->second;
        // The flags say which fields of the data are filled in. The others must not be read; the
        // icon keeps its former value for them.
        if ((data.uFlags & NIF_MESSAGE) != 0) {
            icon.callback = data.uCallbackMessage;
        }
        if ((data.uFlags & NIF_TIP) != 0) {
            icon.tip = KrlToWx(data.szTip);
        }
        if ((data.uFlags & NIF_ICON) != 0) {
            if (const KrlImage* image = KrlImageOf(data.hIcon)) {
                icon.image.CopyFromBitmap(ToBitmap(*image));
            }
        }
        return icon.icon->SetIcon(icon.image, icon.tip);
    }

    POINT CursorPos() override {
        wxPoint at = wxGetMousePosition();
        return POINT{at.x, at.y};
    }
    // The toolkit counts busy cursors, so two calls with true need two with false before the
    // normal cursor returns. The wxIsBusy test ignores a false with no true before it.
    void SetWaitCursor(bool on) override {
        if (on) {
            wxBeginBusyCursor();
        } else if (wxIsBusy()) {
            wxEndBusyCursor();
        }
    }
    // Indexes that are not listed get the window text colour.
    COLORREF SysColor(int index) override {
        wxSystemColour which = wxSYS_COLOUR_WINDOWTEXT;
        switch (index) {
        case COLOR_WINDOW:
            which = wxSYS_COLOUR_WINDOW;
            break;
        case COLOR_HIGHLIGHT:
            which = wxSYS_COLOUR_HIGHLIGHT;
            break;
        case COLOR_BTNFACE:
            which = wxSYS_COLOUR_BTNFACE;
            break;
        default:
            break;
        }
        wxColour colour = wxSystemSettings::GetColour(which);
        return RGB(colour.Red(), colour.Green(), colour.Blue());
    }
    // Milliseconds of a clock that never goes back and has no relation to the time of day. The
    // deadline given to WaitForWork is compared with this value, so it must come from the same
    // clock.
    uint64_t Now() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    // One dispatch of the toolkit's loop, at most until the deadline (and 100 ms, so that a wake
    // that raced the wait is seen soon).
    void WaitForWork(std::optional<uint64_t> deadline) override {
        // Runs calls queued with CallAfter, such as the one in ResyncMenuBar. The toolkit's own
        // Run would do this, but the layer dispatches by hand.
        wxTheApp->ProcessPendingEvents();
        uint64_t now = Now();
        int timeout = 100;
        if (deadline) {
            // Compared before subtracting because the values are unsigned: at time 1000 a deadline
            // of 990 would wrap to a huge wait, so it gives 0. A deadline of 1030 gives 30, and
            // one of 5000 is cut to 100.
            timeout =
                *deadline <= now ? 0 : static_cast<int>(std::min<uint64_t>(*deadline - now, 100));
        }
        loop_->DispatchTimeout(static_cast<unsigned long>(timeout));
        // Takes whatever else has arrived without waiting again, so the layer sees the queued
        // native events together when it resumes.
        while (loop_->Pending()) {
            loop_->Dispatch();
        }
    }
    void Wake() override { wxWakeUpIdle(); }
    IKrlDrawSurface& MeasureSurface() override { return measure_; }

private:
    // Null for a window that is not mirrored. Callers pass that on as "no parent" or test for it.
    wxWindow* Native(HWND window) const {
        auto it = natives_.find(window);
        return it == natives_.end() ? nullptr : it->second;
    }

    // An owner may have several icons; the map is ordered by owner and then id, so the one with
    // the lowest id is returned.
    TrayIcon* TrayIconOf(HWND owner) {
        for (auto& [key, icon] : tray_) {
            if (key.first == owner) {
                return icon.get();
            }
        }
        return nullptr;
    }

    void BindTray(TrayIcon& icon) {
        // Each handler keeps its own copy of this function object, and each copy refers to the
        // same TrayIcon. The callback number is read when the event arrives, so a later
        // NIF_MESSAGE change takes effect without binding again. As on Windows, wParam carries the
        // icon's id and lParam the mouse message.
        auto post = [&icon](UINT mouse) {
            if (icon.callback != 0) {
                PostMessageW(icon.owner, icon.callback, icon.id, static_cast<LPARAM>(mouse));
            }
        };
        // GTK reports the menu gesture on the press only; callers react to Windows' release.
        icon.icon->Bind(wxEVT_TASKBAR_CLICK, [post](wxTaskBarIconEvent&) { post(WM_RBUTTONUP); });
        icon.icon->Bind(wxEVT_TASKBAR_LEFT_DCLICK,
                        [post](wxTaskBarIconEvent&) { post(WM_LBUTTONDBLCLK); });
        icon.icon->Bind(wxEVT_TASKBAR_MOVE, [post](wxTaskBarIconEvent&) { post(WM_MOUSEMOVE); });
    }

    // A tray host appeared (the first, or a new one after the old one went): every top-level
    // window of the process hears "TaskbarCreated", as the shell announces it.
    void CheckTrayHost() {
        Window host = TrayHostWindow();
        // Only a new, existing host is announced. When a host goes, None is remembered and nothing
        // is sent; when the next one appears it differs from None and the message goes out. A swap
        // between two polls is seen as well, as the window ids differ.
        if (host != tray_host_ && host != None) {
            UINT created = RegisterWindowMessageW(u"TaskbarCreated");
            for (HWND window : KrlTopLevelWindows()) {
                PostMessageW(window, created, 0, 0);
            }
        }
        tray_host_ = host;
    }

    // Builds the native window for a record and then, by recursion, those of its children. A child
    // whose parent has no native window gets none. Frames take the record's size but not its
    // position, which is left to the window manager.
    void Create(const KrlWindowRecord& record) {
        wxWindow* parent = Native(record.parent);
        wxWindow* made = nullptr;
        wxString text = KrlToWx(record.text);
        wxPoint at(record.rect.left, record.rect.top);
        wxSize size(record.rect.right - record.rect.left, record.rect.bottom - record.rect.top);
        if (record.parent == nullptr) {
            auto* frame =
                new wxFrame(Native(record.owner), wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX);
            // For a top-level window the record's rectangle measures the client area, without
            // title bar and borders; Update treats it the same way.
            frame->SetClientSize(size);
            // Closing is the layer's decision: the native close is refused and passed on as input.
            // The frame goes away when the layer reports the window as destroyed. The handlers
            // capture the handle by value because the record reference need not outlive this call.
            frame->Bind(wxEVT_CLOSE_WINDOW, [hwnd = record.hwnd](wxCloseEvent& event) {
                if (event.CanVeto()) {
                    event.Veto();
                    KrlUserCloses(hwnd);
                }
            });
            // This event reaches the frame before the focused control sees the key, which lets Key
            // take Enter or Escape away from an edit field.
            frame->Bind(wxEVT_CHAR_HOOK,
                        [hwnd = record.hwnd](wxKeyEvent& event) { Key(hwnd, event); });
            frame->Bind(wxEVT_MENU, [hwnd = record.hwnd](wxCommandEvent& event) {
                UINT command = Commands().FromWx(event.GetId());
                if (command != 0) {
                    // Posted, not sent, so the command runs from the layer's loop and not inside
                    // the toolkit's menu event.
                    PostMessageW(hwnd, WM_COMMAND, command, 0);
                }
            });
            frame->Bind(wxEVT_MENU_OPEN, [this, hwnd = record.hwnd](wxMenuEvent& event) {
                PrepareMenuBar(hwnd, event.GetMenu(), event.IsPopup());
                event.Skip();
            });
            frame->Bind(wxEVT_MENU_CLOSE, [this, hwnd = record.hwnd](wxMenuEvent& event) {
                ResyncMenuBar(hwnd);
                event.Skip();
            });
            // It must be the frame's first child, for the lookup below finds the client area by
            // taking the first one. As a sole child it is also stretched by the frame to fill the
            // client area.
            new wxPanel(frame, wxID_ANY);  // the client area's background
            made = frame;
        } else if (parent != nullptr) {
            // Controls of a top-level window go onto its background panel; those of a nested
            // window go directly onto that window's own panel.
            wxWindow* client = parent->IsTopLevel() && !parent->GetChildren().empty()
                                   ? parent->GetChildren().GetFirst()->GetData()
                                   : parent;
            made = CreateControl(record, client, text, at, size);
        }
        if (made == nullptr) {
            return;
        }
        // Entered before the children are created, since each child finds its parent through this
        // map.
        natives_[record.hwnd] = made;
        for (HWND child : record.children) {
            if (KrlWindowRecord* child_record = KrlFindWindowRecord(child)) {
                Create(*child_record);
            }
        }
        // Shown after the children exist, so the window does not appear empty first. Visibility
        // and enabling come from the record because changes made before this moment had no native
        // window to act on.
        made->Show(record.visible);
        made->Enable(record.enabled);
    }

    // Makes the native control for the record's kind and connects its events to the layer's input
    // calls. The native parent owns the result. A kind with no case gives null, and Create then
    // enters nothing in the map.
    wxWindow* CreateControl(const KrlWindowRecord& record, wxWindow* parent, const wxString& text,
                            wxPoint at, wxSize size) {
        HWND hwnd = record.hwnd;
        switch (record.kind) {
        case KrlWindowKind::Button: {
            auto* button = new wxButton(parent, wxID_ANY, text, at, size);
            button->Bind(wxEVT_BUTTON, [hwnd](wxCommandEvent&) { KrlUserClicks(hwnd); });
            return button;
        }
        case KrlWindowKind::CheckBox: {
            auto* box = new wxCheckBox(parent, wxID_ANY, text, at, size);
            box->SetValue(record.check != 0);
            box->Bind(wxEVT_CHECKBOX, [hwnd](wxCommandEvent&) { KrlUserClicks(hwnd); });
            return box;
        }
        case KrlWindowKind::RadioButton: {
            auto* radio = new wxRadioButton(parent, wxID_ANY, text, at, size);
            radio->Bind(wxEVT_RADIOBUTTON, [hwnd](wxCommandEvent&) { KrlUserClicks(hwnd); });
            return radio;
        }
        case KrlWindowKind::GroupBox:
            return new wxStaticBox(parent, wxID_ANY, text, at, size);
        case KrlWindowKind::Static:
            return new wxStaticText(parent, wxID_ANY, text, at, size);
        case KrlWindowKind::Edit: {
            auto* edit = new wxTextCtrl(parent, wxID_ANY, text, at, size);
            edit->Bind(wxEVT_TEXT, [hwnd, edit](wxCommandEvent&) {
                KrlWindowRecord* current = KrlFindWindowRecord(hwnd);
                std::u16string value = KrlFromWx(edit->GetValue());
                // Reports only text that differs from the record, so a value the layer already
                // holds does not return to it as typing.
                if (current != nullptr && current->text != value) {
                    KrlUserTypes(hwnd, value);
                }
            });
            return edit;
        }
        case KrlWindowKind::ListBox: {
            if ((record.style & LBS_OWNERDRAWVARIABLE) != 0) {
                auto* list = new OwnerDrawList(parent, hwnd);
                list->SetSize(at.x, at.y, size.x, size.y);
                list->Refill();
                return list;
            }
            auto* list = new wxListBox(parent, wxID_ANY, at, size);
            list->Bind(wxEVT_LISTBOX, [hwnd](wxCommandEvent& event) {
                KrlUserSelects(hwnd, event.GetSelection());
            });
            FillItems(record, list);
            return list;
        }
        case KrlWindowKind::ComboBox: {
            // The record's height is not used: on Windows the height of a combo box includes its
            // dropped list, so the toolkit picks the height of the closed control.
            auto* choice = new wxChoice(parent, wxID_ANY, at, wxSize(size.x, -1));
            choice->Bind(wxEVT_CHOICE, [hwnd](wxCommandEvent& event) {
                KrlUserSelects(hwnd, event.GetSelection());
            });
            FillItems(record, choice);
            return choice;
        }
        case KrlWindowKind::ListView: {
            auto* view = new wxListCtrl(parent, wxID_ANY, at, size, wxLC_REPORT | wxLC_SINGLE_SEL);
            view->Bind(wxEVT_LIST_ITEM_SELECTED, [hwnd](wxListEvent& event) {
                KrlUserSelects(hwnd, static_cast<int>(event.GetIndex()));
            });
            view->Bind(wxEVT_LIST_ITEM_ACTIVATED, [hwnd](wxListEvent& event) {
                KrlUserDoubleClicks(hwnd, static_cast<int>(event.GetIndex()));
            });
            view->Bind(wxEVT_LIST_COL_CLICK, [hwnd](wxListEvent& event) {
                KrlUserClicksColumn(hwnd, event.GetColumn());
            });
            FillItems(record, view);
            return view;
        }
        case KrlWindowKind::Progress:
            return new ProgressBar(parent, hwnd, at, size);
        case KrlWindowKind::Slider:
            // The toolkit wants a maximum above the minimum; a range of 0 to 0 becomes 0 to 1.
            return new wxSlider(parent, wxID_ANY, record.position, record.range_min,
                                std::max(record.range_min + 1, record.range_max), at, size);
        case KrlWindowKind::Tab: {
            auto* tabs = new wxNotebook(parent, wxID_ANY, at, size);
            FillItems(record, tabs);
            // Adding and deleting pages can move the selection and raise this event too. The flag
            // is set during such changes, so just the user's own choices are reported.
            tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, hwnd](wxBookCtrlEvent& event) {
                if (!updating_) {
                    KrlUserSelects(hwnd, event.GetSelection());
                }
            });
            // The notebook supplies just the tabs. The windows shown for them are its siblings,
            // not its pages, so it goes to the back here and they are raised over it when created
            // below.
            tabs->Lower();
            return tabs;
        }
        case KrlWindowKind::Dialog:
        case KrlWindowKind::Sheet:
        case KrlWindowKind::Window: {
            auto* panel = new wxPanel(parent, wxID_ANY, at, size);
            panel->Raise();
            return panel;
        }
        }
        return nullptr;
    }

    // Rebuilds all contents from the record instead of working out what changed, picking the way
    // by the native type. Other controls are left as they are.
    void FillItems(const KrlWindowRecord& record, wxWindow* native) {
        if (auto* list = dynamic_cast<wxListBox*>(native)) {
            list->Clear();
            for (const KrlListLine& line : record.lines) {
                list->Append(KrlToWx(line.text));
            }
        } else if (auto* choice = dynamic_cast<wxChoice*>(native)) {
            choice->Clear();
            for (const KrlListLine& line : record.lines) {
                choice->Append(KrlToWx(line.text));
            }
        } else if (auto* view = dynamic_cast<wxListCtrl*>(native)) {
            // ClearAll drops the columns along with the rows, so the columns must be added again
            // before any row. Names and widths are read by the same index and must be equally
            // many.
            view->ClearAll();
            for (size_t c = 0; c < record.column_names.size(); ++c) {
                view->AppendColumn(KrlToWx(record.column_names[c]), wxLIST_FORMAT_LEFT,
                                   record.column_widths[c]);
            }
            for (size_t i = 0; i < record.lines.size(); ++i) {
                const KrlListLine& line = record.lines[i];
                // A line's own text is column 0 and its further columns follow from 1: columns
                // {"a", "b"} land in native columns 1 and 2.
                long row = view->InsertItem(static_cast<long>(i), KrlToWx(line.text));
                for (size_t c = 0; c < line.columns.size(); ++c) {
                    view->SetItem(row, static_cast<int>(c + 1), KrlToWx(line.columns[c]));
                }
            }
        } else if (auto* tabs = dynamic_cast<wxNotebook*>(native)) {
            updating_ = true;
            tabs->DeleteAllPages();
            for (const KrlListLine& line : record.lines) {
                // The toolkit wants a window for each page; this empty one exists only to carry
                // the tab's label.
                tabs->AddPage(new wxPanel(tabs), KrlToWx(line.text));
            }
            updating_ = false;
        } else if (auto* owner_drawn = dynamic_cast<OwnerDrawList*>(native)) {
            owner_drawn->Refill();
        }
    }

    void Update(const KrlWindowRecord& record, wxWindow* native, KrlWindowChange change) {
        switch (change) {
        case KrlWindowChange::Text:
            if (auto* edit = dynamic_cast<wxTextCtrl*>(native)) {
                // Writing equal text again would disturb the caret while the user types.
                // ChangeValue, unlike SetValue, raises no text event, so the change does not come
                // back as input.
                if (KrlFromWx(edit->GetValue()) != record.text) {
                    edit->ChangeValue(KrlToWx(record.text));
                }
            } else {
                native->SetLabel(KrlToWx(record.text));
            }
            break;
        case KrlWindowChange::Visible:
            native->Show(record.visible);
            if (record.visible && native->IsTopLevel()) {
                native->Raise();
            }
            break;
        case KrlWindowChange::Enabled:
            native->Enable(record.enabled);
            break;
        case KrlWindowChange::Rect:
            if (native->IsTopLevel()) {
                native->SetClientSize(record.rect.right - record.rect.left,
                                      record.rect.bottom - record.rect.top);
            } else {
                native->SetSize(record.rect.left, record.rect.top,
                                record.rect.right - record.rect.left,
                                record.rect.bottom - record.rect.top);
            }
            break;
        case KrlWindowChange::Items:
            FillItems(record, native);
            native->Refresh();
            break;
        case KrlWindowChange::Selection:
            Select(record, native);
            break;
        case KrlWindowChange::Menu:
            // While WM_INITMENU is handled the bar must stay, or the menu that is opening would be
            // taken from under the user. The change is noted here and ResyncMenuBar rebuilds the
            // bar after the menu closes.
            if (preparing_menu_) {
                bar_stale_ = true;  // one of its menus is on the screen
            } else if (auto* frame = dynamic_cast<wxFrame*>(native)) {
                SetMenuBar(frame, record.menu);
            }
            break;
        case KrlWindowChange::Icon:
            if (auto* frame = dynamic_cast<wxFrame*>(native)) {
                // The small icon is preferred and the big one is the fallback. If neither has an
                // image, the frame keeps the icon it had.
                if (const KrlImage* image = KrlImageOf(
                        record.small_icon != nullptr ? record.small_icon : record.big_icon)) {
                    wxIcon icon;
                    icon.CopyFromBitmap(ToBitmap(*image));
                    frame->SetIcon(icon);
                }
            }
            break;
        default:
            break;
        }
    }

    // Applies the record's check mark, selection or position, whichever the control has; progress
    // bars and sliders get their position through this change as well. The updating flag keeps the
    // notebook's handler from reporting the layer's own change back to it.
    void Select(const KrlWindowRecord& record, wxWindow* native) {
        updating_ = true;
        if (auto* box = dynamic_cast<wxCheckBox*>(native)) {
            box->SetValue(record.check != 0);
        } else if (auto* radio = dynamic_cast<wxRadioButton*>(native)) {
            radio->SetValue(record.check != 0);
        } else if (auto* tabs = dynamic_cast<wxNotebook*>(native)) {
            // The record may name no page or one beyond those present; the current tab then stays.
            if (record.selection >= 0 &&
                static_cast<size_t>(record.selection) < tabs->GetPageCount()) {
                tabs->ChangeSelection(static_cast<size_t>(record.selection));
            }
        } else if (auto* list = dynamic_cast<wxListBox*>(native)) {
            list->SetSelection(record.selection);
        } else if (auto* choice = dynamic_cast<wxChoice*>(native)) {
            choice->SetSelection(record.selection);
        } else if (auto* bar = dynamic_cast<ProgressBar*>(native)) {
            // Nothing is copied into the bar: it reads position, range and colour from the record
            // when it paints.
            bar->Refresh();
        } else if (auto* slider = dynamic_cast<wxSlider*>(native)) {
            slider->SetValue(record.position);
        } else if (auto* owner_drawn = dynamic_cast<OwnerDrawList*>(native)) {
            owner_drawn->Refresh();
        }
        updating_ = false;
    }

    // Builds a complete new bar from the records; a window without a menu record ends up with no
    // bar.
    void SetMenuBar(wxFrame* frame, HMENU menu) {
        KrlMenuRecord* record = KrlFindMenuRecord(menu);
        if (record == nullptr) {
            frame->SetMenuBar(nullptr);
            return;
        }
        auto* bar = new wxMenuBar;
        for (const KrlMenuItem& item : record->items) {
            // Items without a submenu get no place in the native bar. Native positions therefore
            // count popup items alone, which PrepareMenuBar must allow for.
            if ((item.flags & MF_POPUP) != 0) {
                bar->Append(BuildMenu(item.submenu), KrlToWx(item.text));
            }
        }
        frame->SetMenuBar(bar);
    }

    // As Windows does before a menu bar opens, the window prepares it (WM_INITMENU); the menu
    // that opens is then refilled from the records the window changed.
    void PrepareMenuBar(HWND hwnd, wxMenu* opened, bool popup) {
        HMENU bar = ::GetMenu(hwnd);
        // Submenus raise the open event as well; the window is to prepare its menus once, for the
        // menu opened from the bar itself.
        if (popup || opened == nullptr || bar == nullptr) {
            return;
        }
        preparing_menu_ = true;
        // Sent, not posted: the window's changes to its menu records must be finished before the
        // menu is refilled below.
        SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
        preparing_menu_ = false;
        auto* frame = dynamic_cast<wxFrame*>(Native(hwnd));
        // The handle is asked for again because the window may have set another menu while
        // handling the message.
        KrlMenuRecord* record = KrlFindMenuRecord(::GetMenu(hwnd));
        if (frame == nullptr || frame->GetMenuBar() == nullptr || record == nullptr) {
            return;
        }
        wxMenuBar* native_bar = frame->GetMenuBar();
        size_t index = 0;
        // Finds the record item behind the opened menu by position, counting popups only. With the
        // items File (popup), About (command) and View (popup), the native menus are File at 0 and
        // View at 1, so About must not advance the index.
        for (const KrlMenuItem& item : record->items) {
            if ((item.flags & MF_POPUP) == 0) {
                continue;
            }
            if (index < native_bar->GetMenuCount() && native_bar->GetMenu(index) == opened) {
                // Refilled in place, since the toolkit is already opening this very object and a
                // new one would not be shown.
                FillMenu(opened, item.submenu);
                return;
            }
            ++index;
        }
    }

    // The bar's other menus follow the records once no menu is on the screen.
    void ResyncMenuBar(HWND hwnd) {
        if (!bar_stale_) {
            return;
        }
        bar_stale_ = false;
        if (auto* frame = dynamic_cast<wxFrame*>(Native(hwnd))) {
            // Put off until the toolkit has finished with the closing menu, because the bar that
            // holds it is about to be replaced. The window may be gone by then, so the frame is
            // looked up again inside.
            frame->CallAfter([this, hwnd] {
                if (auto* again = dynamic_cast<wxFrame*>(Native(hwnd))) {
                    SetMenuBar(again, ::GetMenu(hwnd));
                }
            });
        }
    }

    // Removes a window and everything below it from the map, but destroys just the topmost native
    // window: its native children go with it. Each child is erased before the recursive call, so
    // that call clears deeper entries and then returns without destroying anything.
    void Forget(const KrlWindowRecord& record) {
        for (HWND child : record.children) {
            natives_.erase(child);
            if (KrlWindowRecord* child_record = KrlFindWindowRecord(child)) {
                Forget(*child_record);
            }
        }
        auto it = natives_.find(record.hwnd);
        if (it == natives_.end()) {
            return;
        }
        wxWindow* native = it->second;
        // Erased before Destroy, so that no later lookup can return a window that is being taken
        // down.
        natives_.erase(it);
        // With a parent set but no longer mirrored, the native window has gone with the parent's
        // and must not be destroyed a second time.
        if (record.parent == nullptr || natives_.count(record.parent) > 0) {
            native->Destroy();
        }
    }

    // Keys the layer's rules own; the rest go to the native controls.
    static void Key(HWND window, wxKeyEvent& event) {
        int code = event.GetKeyCode();
        LPARAM modifiers =
            (event.ControlDown() ? KRL_KEY_CONTROL : 0) | (event.ShiftDown() ? KRL_KEY_SHIFT : 0);
        WPARAM key = 0;
        switch (code) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            key = VK_RETURN;
            break;
        case WXK_ESCAPE:
            key = VK_ESCAPE;
            break;
        case WXK_F1:
            key = VK_F1;
            break;
        case WXK_TAB:
            key = event.ControlDown() ? VK_TAB : 0;
            break;
        case WXK_PAGEDOWN:
            key = event.ControlDown() ? VK_NEXT : 0;
            break;
        case WXK_PAGEUP:
            key = event.ControlDown() ? VK_PRIOR : 0;
            break;
        default:
            break;
        }
        if (key == 0) {
            // Skip hands the key on to the focused control. For a translated key it is not called,
            // so the control does not act on it a second time.
            event.Skip();
            return;
        }
        KrlUserPressesKey(window, key, modifiers);
    }

    std::unique_ptr<wxGUIEventLoop> loop_;
    wxTimer tray_poll_;
    Window tray_host_ = None;
    // Holds the windows that have a native mirror. The pointers do not own: the toolkit deletes
    // windows through their parents or Destroy, so an entry must be removed whenever its window
    // goes.
    std::map<HWND, wxWindow*> natives_;
    std::map<std::pair<HWND, UINT>, std::unique_ptr<TrayIcon>> tray_;
    // Set while the layer itself changes a native control; the notebook's handler reads it to tell
    // such changes from the user's.
    bool updating_ = false;
    bool preparing_menu_ = false;  // a window prepares its menu bar while one of its menus opens
    bool bar_stale_ = false;       // the records changed meanwhile
    wxBitmap measure_bitmap_;
    wxMemoryDC measure_dc_;
    KrlWxSurface measure_;
};

class LayerApp : public wxApp {
public:
    // Replaces the inherited version, which parses the command line and could reject the program's
    // own arguments.
    bool OnInit() override { return true; }
};

// Writes failed toolkit assertions to stderr in place of the toolkit's dialog, which would run a
// loop of its own in the middle of the failing call. The temporary UTF-8 buffers live until the
// call to fprintf has ended.
void PrintAssert(const wxString& file, int line, const wxString& function,
                 const wxString& condition, const wxString& message) {
    std::fprintf(stderr, "wx assert %s:%d %s: %s %s\n", file.utf8_str().data(), line,
                 function.utf8_str().data(), condition.utf8_str().data(),
                 message.utf8_str().data());
}

}  // namespace

// Starts the toolkit and installs this back end; false means the toolkit did not start or the
// layer refused it. The application factory has to be registered first, because wxEntryStart
// creates the application object. That call may also take the toolkit's own arguments out of argc
// and argv.
bool KrlUseWxBackend(int& argc, char** argv) {
    wxApp::SetInitializerFunction([]() -> wxAppConsole* { return new LayerApp; });
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        return false;
    }
    wxSetAssertHandler(PrintAssert);
    // Created after the toolkit has started, since the constructor needs its fonts, bitmaps and
    // timers. It is made once, and a further call would install the same object. It is never
    // deleted, so no toolkit object is torn down by static destruction at exit.
    static auto* backend = new WxBackend;
    return KrlInstallWindowBackend(backend);
}
