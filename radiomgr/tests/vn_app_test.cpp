// Start-up on the headless back end: InitInstance's order and each of its early exits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/test_hooks.h"
#include "vn_app.h"
#include "vn_app_runner.h"
#include "vn_test_support.h"
#include "win32/text.h"
#include "window_testing/headless_fixture.h"

namespace {

using vn_testing::ReadTrace;

// A client library root that reports an API version below 2.
class OldRoot : public Clientcore {
public:
    uint32_t GetApiVersion() override { return 1; }
    WcAdapterManager* GetAdapterManager(int) override { return nullptr; }
    WcProfileManager* GetProfileManager(int) override { return nullptr; }
    WcConfigManager* GetConfigManager(int) override { return nullptr; }
    WcUtility* GetUtility(int) override { return nullptr; }
    uint32_t GetOsVersion() override { return 0; }
    WcTrace* GetTrace() override { return nullptr; }
    WcStatus GetVersionInfo(WcVersionRecord*) override { return WC_STATUS_FAILURE; }
    // Counts instead of deleting, since the object is static and the test wants to know how often
    // it was released.
    void Release() override { ++releases; }
    int releases = 0;
};
// Static because the loaders are plain function pointers that can capture nothing; OldClientcore
// hands out its address.
OldRoot old_root;

// Stands in for the real loader, whose signature it shares, and reports failure by returning null.
Clientcore* NoClientcore(uint32_t, void*) {
    return nullptr;
}
Clientcore* OldClientcore(uint32_t, void*) {
    return &old_root;
}
WgApi* NoGuicore(uint32_t) {
    return nullptr;
}

// The positions of `lines` in the trace, in order; fails at the first one missing.
void ExpectInOrder(const std::string& trace, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = trace.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n"
                                            << trace;
        // The search goes on behind the match, so a line listed twice has to occur twice in the
        // trace.
        at = found + line.size();
    }
}

// Gives a test a fresh headless back end, a trace file to read back and a stopped simulated
// driver. It does not remove an old trace; a test that needs an empty one removes it itself.
class Startup : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        vn_testing::TraceToFile();
        driver::test::Stop();
    }
    void TearDown() override {
        Headless::TearDown();
        driver::test::Stop();
    }
};

// Runs InitInstance once per table row, with one part of start-up made to fail and the others
// real. A failed start has to return false, leave no configuration and no main window, and write
// the trace line of its own exit.
TEST_F(Startup, EachEarlyExitStopsWithItsTraceAndNoWindow) {
    struct Case {
        const char* name;
        Clientcore* (*clientcore)(uint32_t, void*);
        WgApi* (*guicore)(uint32_t);
        bool without_langpack;
        const char* trace;
    };
    const Case cases[] = {
        {"no clientcore", NoClientcore, WgLoadAPI, false,
         "VnApp::InitInstance() Load clientcore failed\n"},
        {"old clientcore", OldClientcore, WgLoadAPI, false,
         "VnApp::InitInstance() Invalid clientcore version\n"},
        {"no guicore", WcLoadAPI2, NoGuicore, false, "VnApp::InitInstance() Load guicore failed\n"},
        {"no langpack", WcLoadAPI2, WgLoadAPI, true,
         "VnApp::InitInstance() Failed to Load resource DLL\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnAppLibraries libraries = vn_testing::TestLibraries();
        libraries.load_clientcore = c.clientcore;
        libraries.load_guicore = c.guicore;
        if (c.without_langpack) {
            // Points start-up at the test's own folder instead of the language library's, so
            // loading the resources fails.
            libraries.program_folder = Utf8ToUtf16(vn_testing::Environment::Folder());
            // This exit alone tells the user, so its message box needs an answer queued before
            // InitInstance opens it.
            Ui().AnswerMessageBox(IDOK);
        }
        // The trace and the message boxes gather across rows; left in place, a line from an
        // earlier row could satisfy this one.
        std::filesystem::remove(vn_testing::TraceFile());
        Ui().message_boxes.clear();
        {
            VnApp app(libraries);
            EXPECT_FALSE(app.InitInstance());
            EXPECT_EQ(app.GetConfig(), nullptr);
            EXPECT_EQ(app.m_pMainWnd, nullptr);
            // Has to cope with a start that stopped half way, when there is no configuration yet.
            app.ExitInstance();
        }
        ExpectInOrder(ReadTrace(), {"VnApp::InitInstance()\n", c.trace});
        if (c.without_langpack) {
            ASSERT_EQ(Ui().message_boxes.size(), 1u);
            EXPECT_EQ(Ui().message_boxes[0].text, u"Cannot load resource file langpack.dll");
        } else {
            EXPECT_TRUE(Ui().message_boxes.empty());
        }
        for (HWND window : KrlTopLevelWindows()) {
            EXPECT_FALSE(IsWindowVisible(window)) << "no window is shown";
        }
    }
    // One row uses this root, so one release is expected: none would be a leak, two a double
    // release.
    EXPECT_EQ(old_root.releases, 1) << "the old root is released";
}

// Follows a full start. The idle step looks at the sheet while its modal loop runs, and the trace
// afterwards proves the order: adapters and managers first, then the sheet's initialisation, then
// its showing.
TEST_F(Startup, RunsTheSheetAfterTheLayerAndTheInstanceEvent) {
    VnApp app(vn_testing::TestLibraries());
    bool shown = false;
    Ui().AddIdleStep([&] {
        CWnd* main = app.m_pMainWnd;
        ASSERT_NE(main, nullptr);
        CString title;
        main->GetWindowText(title);
        EXPECT_EQ(title, u"Wireless LAN Utility");
        // Noted here and checked later, because the sheet no longer exists once InitInstance has
        // returned.
        shown = main->IsWindowVisible() != FALSE;
        EXPECT_EQ(CString(app.m_pszAppName), u"Wireless LAN Utility");
        EXPECT_EQ(app.GetConfig()->GetAdapterName(), vn_testing::kFirstAdapter);
        // Without this the modal loop would go on and InitInstance would not return.
        main->PostMessage(WM_CLOSE);
    });
    EXPECT_TRUE(app.InitInstance());
    EXPECT_TRUE(shown);
    // The sheet's pointer must be cleared when its loop ends, so that nothing reaches a window
    // that is gone.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    app.ExitInstance();
    ExpectInOrder(ReadTrace(),
                  {"VnApp::InitInstance()\n", "Got WcAdapterManager\n", "Found 2 no of Adapters\n",
                   "Got WcAdapter, using index: 0\n", "Got WcAdapterDriver\n",
                   "Got WcAdapterConfig\n", "Got WgAdapterMonitor\n",
                   "Registered for Events with AdapterManager\n", "Got WcProfileManager\n",
                   "Got WcConfigManager\n", "Got WcUtility\n", "VnAppPropSheet::OnInitDialog()\n",
                   "VnAppPropSheet::SetWindowShowState,  ShowMainWindow = true\n"});
}

}  // namespace
