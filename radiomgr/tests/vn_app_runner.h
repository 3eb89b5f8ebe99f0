// Runs the utility's start-up on the headless back end with the test's steps inside the main
// sheet's modal loop: each step runs when the loop is idle; after the last one the sheet closes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vn_app.h"
#include "vn_test_support.h"
#include "win32/text.h"
#include "window/headless.h"
#include "window/window_record.h"

namespace vn_testing {

inline VnAppLibraries TestLibraries() {
    VnAppLibraries libraries;
    libraries.program_folder = Utf8ToUtf16(VN_LANGPACK_FOLDER);
    return libraries;
}

// This process's top-level window with that title, or null.
inline HWND FindTopLevel(const std::u16string& title) {
    for (HWND window : KrlTopLevelWindows()) {
        WCHAR text[256] = {};
        GetWindowTextW(window, text, 256);
        if (title == text) {
            return window;
        }
    }
    return nullptr;
}

inline std::u16string ItemText(HWND dialog, int id) {
    WCHAR text[512] = {};
    GetWindowTextW(GetDlgItem(dialog, id), text, 512);
    return text;
}

// InitInstance with `steps` run in the sheet's loop, one after the other: a step is queued when
// the one before it has returned, so what a step queues itself (a check of the dialog it opens)
// runs first. True when the sheet ran.
inline bool RunApp(VnApp& app, std::vector<std::function<void()>> steps) {
    steps.push_back([&app] {
        if (app.m_pMainWnd != nullptr) {
            app.m_pMainWnd->PostMessage(WM_CLOSE);
        }
    });
    auto chain = std::make_shared<std::function<void(size_t)>>();
    *chain = [steps = std::move(steps), weak = std::weak_ptr(chain)](size_t index) {
        KrlHeadless().AddIdleStep([&steps, weak, index] {
            steps[index]();
            if (auto next = weak.lock(); next != nullptr && index + 1 < steps.size()) {
                (*next)(index + 1);
            }
        });
    };
    (*chain)(0);
    return app.InitInstance() != FALSE;
}

}  // namespace vn_testing
