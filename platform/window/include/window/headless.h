// The headless back end: windows are records only, message boxes, file dialogs and popup menus
// are answered from a script, the clock is stepped by hand and the tray host is a record. Rule
// tests drive the layer through it (and through the input calls of window/backend.h).
//
// The modal loops run on the test's thread: when the queue is empty and no timer is due, the loop
// runs the next idle step of the script (click this, step the clock by that); with no step left it
// waits for a message from another thread or process, at most `idle_limit`, and then fails the
// program (so a test that forgot a step cannot hang).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "window/backend.h"
#include "window/dc.h"

// A surface of fixed metrics: every unit 7 pixels wide, lines 13 pixels high (ascent 11); it
// records what is drawn.
class KrlRecordingSurface : public IKrlDrawSurface {
public:
    struct Run {
        std::u16string text;
        int x, y;
        RECT clip;
        COLORREF colour;
        bool opaque;
    };
    std::vector<Run> runs;
    std::vector<std::pair<RECT, COLORREF>> fills;

    TEXTMETRICW Metrics(HFONT font) override;
    SIZE TextExtent(HFONT font, std::u16string_view text) override;
    void DrawTextLine(HFONT font, std::u16string_view text, int x, int y, const RECT& clip,
                      COLORREF colour, bool opaque, COLORREF background) override;
    void FillRect(const RECT& rect, COLORREF colour) override;
};

class KrlHeadlessBackend : public IKrlWindowBackend {
public:
    struct ShownMessageBox {
        HWND owner;
        std::u16string text;
        std::u16string caption;
        UINT type;
    };
    struct ShownMenu {
        HWND owner;
        POINT at;
        std::vector<std::u16string> items;  // texts; "-" for a separator; "[x] " checked, "(gray) "
        std::vector<UINT> ids;
    };
    struct TrayIcon {
        HWND window;
        UINT id;
        UINT callback;
        HICON icon;
        std::u16string tip;
    };

    // ---- Script ----
    // Forgets the script, what was shown and the tray icons (between tests).
    void Reset();
    void AnswerMessageBox(int answer);
    // Empty: the user cancels. With OFN_FILEMUSTEXIST a file that does not exist cannot be chosen,
    // so the user cancels.
    void AnswerFileDialog(std::u16string path);
    void AnswerPopupMenu(UINT command);  // 0: the user dismisses the menu
    void AddIdleStep(std::function<void()> step);
    void AdvanceClock(uint64_t milliseconds);
    void SetSysColor(int index, COLORREF colour);
    void SetCursorPos(POINT at) { cursor_ = at; }
    std::chrono::milliseconds idle_limit{20000};

    // ---- Tray host ----
    // Starting a tray host (also again after StopTrayHost) announces "TaskbarCreated" to this
    // process's top-level windows; stopping it forgets its icons.
    void StartTrayHost();
    void StopTrayHost();
    bool TrayHostRunning() const { return tray_running_; }
    const std::map<std::pair<HWND, UINT>, TrayIcon>& TrayIcons() const { return tray_icons_; }
    // The user acts on an icon: its callback message with lParam = mouse message.
    void UserTrayAction(HWND window, UINT id, UINT mouse_message);

    // ---- What was shown ----
    std::vector<ShownMessageBox> message_boxes;
    std::vector<ShownMenu> menus;
    std::vector<KrlFileDialogRequest> file_dialogs;
    std::vector<std::pair<HWND, KrlWindowChange>> changes;

    // ---- IKrlWindowBackend ----
    void WindowChanged(HWND window, KrlWindowChange change) override;
    int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
                   UINT type) override;
    bool FileDialog(KrlFileDialogRequest& request) override;
    UINT TrackPopupMenu(HMENU menu, POINT at, HWND owner) override;
    bool NotifyIcon(DWORD action, const NOTIFYICONDATAW& data) override;
    POINT CursorPos() override { return cursor_; }
    void SetWaitCursor(bool on) override { wait_cursor_ = on; }
    COLORREF SysColor(int index) override;
    uint64_t Now() override;
    void WaitForWork(std::optional<uint64_t> deadline) override;
    void Wake() override;
    IKrlDrawSurface& MeasureSurface() override { return measure_; }

private:
    std::deque<int> message_box_answers_;
    std::deque<std::u16string> file_answers_;
    std::deque<UINT> menu_answers_;
    std::deque<std::function<void()>> idle_steps_;
    uint64_t now_ = 1000;
    std::map<int, COLORREF> colours_;
    POINT cursor_{100, 100};
    bool wait_cursor_ = false;
    bool tray_running_ = true;
    std::map<std::pair<HWND, UINT>, TrayIcon> tray_icons_;
    KrlRecordingSurface measure_;

    std::mutex wake_mutex_;
    std::condition_variable wake_;
    bool woken_ = false;  // guarded by wake_mutex_
};

// The process's headless back end (the default one).
KrlHeadlessBackend& KrlHeadless();
