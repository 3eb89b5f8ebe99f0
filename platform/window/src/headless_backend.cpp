// The headless back end.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "win32/text.h"
#include "window/file_dialog.h"
#include "window/headless.h"
#include "window/menu.h"
#include "window/menu_record.h"
#include "window/user.h"
#include "window_internal.h"

// Stands in for a real screen and user, so that window code can run from a script. Answers for
// message boxes, file dialogs and popup menus are queued beforehand and used up in order, while
// each request is recorded for later inspection. Time moves only through AdvanceClock. When the
// message loop has nothing to do, WaitForWork consumes a pending wake, runs the next idle step or
// waits for Wake from another thread. The drawing surface records text runs and fills and uses
// fixed character sizes.
TEXTMETRICW KrlRecordingSurface::Metrics(HFONT /*font*/) {
    return TEXTMETRICW{13, 11, 2, 0, 0, 7, 7};
}

SIZE KrlRecordingSurface::TextExtent(HFONT /*font*/, std::u16string_view text) {
    // Each UTF-16 unit is 7 wide whatever the font: "Open" measures 4 * 7 = 28 by 13, and empty
    // text 0 by 13.
    return SIZE{static_cast<LONG>(text.size() * 7), 13};
}

void KrlRecordingSurface::DrawTextLine(HFONT /*font*/, std::u16string_view text, int x, int y,
                                       const RECT& clip, COLORREF colour, bool opaque,
                                       COLORREF /*background*/) {
    runs.push_back({std::u16string(text), x, y, clip, colour, opaque});
}

void KrlRecordingSurface::FillRect(const RECT& rect, COLORREF colour) {
    fills.emplace_back(rect, colour);
}

void KrlHeadlessBackend::Reset() {
    // The clock is not reset, so time seen through Now does not jump back between scripts.
    message_box_answers_.clear();
    file_answers_.clear();
    menu_answers_.clear();
    idle_steps_.clear();
    colours_.clear();
    tray_running_ = true;
    tray_icons_.clear();
    message_boxes.clear();
    menus.clear();
    file_dialogs.clear();
    changes.clear();
}

void KrlHeadlessBackend::AnswerMessageBox(int answer) {
    message_box_answers_.push_back(answer);
}

void KrlHeadlessBackend::AnswerFileDialog(std::u16string path) {
    file_answers_.push_back(std::move(path));
}

void KrlHeadlessBackend::AnswerPopupMenu(UINT command) {
    menu_answers_.push_back(command);
}

void KrlHeadlessBackend::AddIdleStep(std::function<void()> step) {
    idle_steps_.push_back(std::move(step));
}

void KrlHeadlessBackend::AdvanceClock(uint64_t milliseconds) {
    now_ += milliseconds;
}

void KrlHeadlessBackend::SetSysColor(int index, COLORREF colour) {
    colours_[index] = colour;
}

COLORREF KrlHeadlessBackend::SysColor(int index) {
    // Colours set by the script take precedence over the built-in defaults.
    auto it = colours_.find(index);
    if (it != colours_.end()) {
        return it->second;
    }
    switch (index) {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT:
        return RGB(0, 120, 215);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    default:
        return RGB(0, 0, 0);
    }
}

void KrlHeadlessBackend::StartTrayHost() {
    tray_running_ = true;
    UINT created = RegisterWindowMessageW(u"TaskbarCreated");
    for (HWND window : KrlTopLevelWindows()) {
        // Windows announces a new taskbar with this registered message, and programs answer it by
        // adding their icons again. It is posted, so they do so once their message loop runs.
        PostMessageW(window, created, 0, 0);
    }
}

void KrlHeadlessBackend::StopTrayHost() {
    tray_running_ = false;
    tray_icons_.clear();
}

void KrlHeadlessBackend::UserTrayAction(HWND window, UINT id, UINT mouse_message) {
    auto it = tray_icons_.find({window, id});
    if (it != tray_icons_.end() && it->second.callback != 0) {
        // The callback gets the icon id in wparam and the mouse message in lparam. Icons that
        // registered no callback message are passed over.
        PostMessageW(window, it->second.callback, id, static_cast<LPARAM>(mouse_message));
    }
}

void KrlHeadlessBackend::WindowChanged(HWND window, KrlWindowChange change) {
    changes.emplace_back(window, change);
}

int KrlHeadlessBackend::MessageBox(HWND owner, const std::u16string& text,
                                   const std::u16string& caption, UINT type) {
    message_boxes.push_back({owner, text, caption, type});
    if (message_box_answers_.empty()) {
        std::fprintf(stderr, "headless: message box without a scripted answer\n");
        return 0;
    }
    int answer = message_box_answers_.front();
    message_box_answers_.pop_front();
    return answer;
}

bool KrlHeadlessBackend::FileDialog(KrlFileDialogRequest& request) {
    // Recorded before an answer is filled in, so the copy shows the request as the caller made it.
    file_dialogs.push_back(request);
    if (file_answers_.empty()) {
        return false;
    }
    request.chosen = std::move(file_answers_.front());
    file_answers_.pop_front();
    if ((request.flags & OFN_FILEMUSTEXIST) != 0 &&
        !std::filesystem::exists(std::filesystem::path(Utf16ToUtf8(request.chosen)))) {
        // A scripted path that does not exist is used up all the same and then reported like a
        // cancelled dialog.
        request.chosen.clear();
    }
    return !request.chosen.empty();
}

UINT KrlHeadlessBackend::TrackPopupMenu(HMENU menu, POINT at, HWND owner) {
    ShownMenu shown{owner, at, {}, {}};
    if (KrlMenuRecord* record = KrlFindMenuRecord(menu)) {
        for (const KrlMenuItem& item : record->items) {
            // Prefixes are added from the inside out: an item "Mute" that is both checked and
            // grayed is recorded as "(gray) [x] Mute", and a separator as "-".
            std::u16string text = (item.flags & MF_SEPARATOR) != 0 ? u"-" : item.text;
            if ((item.flags & MF_CHECKED) != 0) {
                text = u"[x] " + text;
            }
            if ((item.flags & MF_GRAYED) != 0) {
                text = u"(gray) " + text;
            }
            shown.items.push_back(text);
            shown.ids.push_back(item.id);
        }
    }
    menus.push_back(shown);
    if (menu_answers_.empty()) {
        return 0;
    }
    UINT answer = menu_answers_.front();
    menu_answers_.pop_front();
    return answer;
}

bool KrlHeadlessBackend::NotifyIcon(DWORD action, const NOTIFYICONDATAW& data) {
    if (!tray_running_) {
        return false;
    }
    auto key = std::make_pair(data.hWnd, data.uID);
    auto it = tray_icons_.find(key);
    switch (action) {
    case NIM_ADD:
        if (it != tray_icons_.end()) {
            return false;
        }
        // A new icon starts blank and then takes the same path as NIM_MODIFY, which copies only
        // the fields flagged as valid. Changing just the tip therefore keeps the icon and the
        // callback.
        it = tray_icons_.emplace(key, TrayIcon{data.hWnd, data.uID, 0, nullptr, u""}).first;
        break;
    case NIM_MODIFY:
        if (it == tray_icons_.end()) {
            return false;
        }
        break;
    case NIM_DELETE:
        return tray_icons_.erase(key) > 0;
    default:
        return false;
    }
    if ((data.uFlags & NIF_MESSAGE) != 0) {
        it->second.callback = data.uCallbackMessage;
    }
    if ((data.uFlags & NIF_ICON) != 0) {
        it->second.icon = data.hIcon;
    }
    if ((data.uFlags & NIF_TIP) != 0) {
        it->second.tip = data.szTip;
    }
    return true;
}

uint64_t KrlHeadlessBackend::Now() {
    return now_;
}

void KrlHeadlessBackend::WaitForWork(std::optional<uint64_t> /*deadline*/) {
    {
        // The lock is confined to this block because an idle step may itself call Wake, which
        // takes the same mutex.
        std::lock_guard lock(wake_mutex_);
        if (woken_) {
            woken_ = false;
            return;
        }
    }
    if (!idle_steps_.empty()) {
        auto step = std::move(idle_steps_.front());
        // Removed before it runs, so that the step can queue further steps.
        idle_steps_.pop_front();
        step();
        return;
    }
    std::unique_lock lock(wake_mutex_);
    // The predicate filters spurious wake-ups and catches a Wake that came just before the wait.
    // Running into the limit aborts, so a stuck script ends with a message instead of hanging.
    if (!wake_.wait_for(lock, idle_limit, [this] { return woken_; })) {
        std::fprintf(stderr, "headless: the message loop stayed idle with no script step left\n");
        std::abort();
    }
    woken_ = false;
}

void KrlHeadlessBackend::Wake() {
    std::lock_guard lock(wake_mutex_);
    // The flag stays set until WaitForWork clears it, so a wake sent before the wait is not lost;
    // several of them count as one.
    woken_ = true;
    wake_.notify_all();
}

// Never destroyed: the window directory's thread may wake it until the process is gone.
KrlHeadlessBackend& KrlHeadless() {
    static auto* backend = new KrlHeadlessBackend;
    return *backend;
}
