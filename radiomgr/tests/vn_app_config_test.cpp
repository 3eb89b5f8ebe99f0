// The client-library layer with two adapters: selection, removal and insertion, and the status
// events as the main sheet receives them, all delivered from the library's threads.
#include <gtest/gtest.h>

#include <thread>

#include "driver/driver_config.h"
#include "driver/test_hooks.h"
#include "vn_app_prop_sheet.h"
#include "vn_app_runner.h"
#include "vn_connection_status_dlg.h"
#include "window_testing/headless_fixture.h"
#include "window_testing/x_session.h"

namespace {

using vn_testing::kFirstAdapter;
using vn_testing::kSecondAdapter;
using window_testing::RunUiUntil;

// Records the history lines and the raw events the sheet hands on.
class Recorder : public CWnd, public VnHistoryLog {
public:
    // Stores the finished line, time prefix included, and returns true to report it as taken.
    bool AppendHistoryLine(const CString& line) override {
        lines.push_back(line.str());
        return true;
    }
    std::vector<std::u16string> lines;
};

// A window that takes the adapter events as the network-managed test dialog does.
class EventTarget : public CWnd {
public:
    // Kept as plain numbers. For text events the LPARAM is a pointer that may be valid only while
    // the message is handled, so tests should not read through it later.
    std::vector<std::pair<WPARAM, LPARAM>> events;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        // The message number is registered at run time and is no compile-time constant, hence the
        // comparison in WindowProc instead of a fixed case.
        if (message == VnAdapterStatusEventMessage()) {
            events.emplace_back(wparam, lparam);
            return 0;
        }
        return CWnd::WindowProc(message, wparam, lparam);
    }
};

// Messages the sheet received, by number.
class Events : public Headless {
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
    // Delivers the events as the library does: from a thread of its own, through the sink.
    static void Deliver(VnAppConfig& config, const std::vector<WcAdapterStatusEvent>& events) {
        // The join blocks the calling thread, which in these tests is the user-interface thread.
        // The sink therefore must not wait for a window of that thread, or both would hang. On
        // return the events may still be queued, so callers follow with RunUiUntil before they
        // check results.
        std::thread library([&] {
            for (const WcAdapterStatusEvent& event : events) {
                config.OnAdapterStatusEvent(event);
            }
        });
        library.join();
    }
    // Valid only while the application runs, when the main window is the property sheet; the cast
    // itself checks nothing.
    static VnAppPropSheet& Sheet() { return *static_cast<VnAppPropSheet*>(AfxGetMainWnd()); }
};

TEST_F(Events, StatusEventsBecomeTextsOfTheCurrentAdapterOnly) {
    VnApp app(vn_testing::TestLibraries());
    Recorder history;
    EventTarget target;
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
                  Sheet().SetHistoryLog(&history);
                  VnAppConfig& config = *app.GetConfig();
                  WcAdapter* current = config.GetAdapter();
                  ASSERT_NE(current, nullptr);
                  WcAdapter* other = nullptr;
                  ASSERT_EQ(config.GetAdapterManager()->GetAdapter(1, &other), WC_STATUS_SUCCESS);
                  // Eight events give six history lines: the one for `other` and the 2050 are
                  // dropped, and the rest keep their order. The second 1 event carries 7, beyond
                  // the known adapter states, and becomes "Unknown Status".
                  Deliver(config, {{4, 1, u"", current},
                                   {1, 4, u"", current},
                                   {1, 7, u"", current},
                                   {64, 0, u"", current},
                                   {4, 0, u"", other},
                                   {2050, 5, u"", current},
                                   {32, 8, u"", current},
                                   {2048, 0x11, u"", current}});
                  // Released only after Deliver has joined its thread, since an event in the list
                  // still carried this pointer.
                  other->Release();
                  // Waits for at least six lines; the next step asserts exactly six, so a surplus
                  // line that arrives in between is caught as well.
                  ASSERT_TRUE(RunUiUntil([&] { return history.lines.size() >= 6; }, 10000));
              },
              [&] {
                  ASSERT_EQ(history.lines.size(), 6u);
                  const std::u16string prefix_sample = history.lines[0];
                  // "MM/DD/YYYY HH:MM:SS  " before each known text.
                  ASSERT_GT(prefix_sample.size(), 21u);
                  // The date takes 10 characters, a space 1 and the time 8, which puts the two
                  // spaces at 19 and the text at 21.
                  EXPECT_EQ(prefix_sample[2], u'/');
                  EXPECT_EQ(prefix_sample.substr(19, 2), u"  ");
                  // A line too short to hold the prefix yields an empty text, so the comparison
                  // fails instead of substr throwing.
                  const auto text = [&](size_t i) {
                      return history.lines[i].size() > 21 ? history.lines[i].substr(21) : u"";
                  };
                  EXPECT_EQ(text(0), u"Associate Status: Connected");
                  EXPECT_EQ(text(1), std::u16string(u"Adapter Status: Adapter '") + kFirstAdapter +
                                         u"' Inserted");
                  EXPECT_EQ(history.lines[2], u"Unknown Status") << "out of range: no time";
                  EXPECT_EQ(text(3), u"Connection Status: Disconnected");
                  // The other adapter's event is left out, and 2050 alone is only traced.
                  EXPECT_EQ(text(4), u"Auth Error: Invalid WPAPSK key");
                  // 0x800 is 2048 in hexadecimal. Like the unknown status this line has no time
                  // prefix, so it is compared whole.
                  EXPECT_EQ(history.lines[5], u" CCX_EVENT: TYPE = 0x800, DATA = 0x11");
                  // 802 is 2050 in hexadecimal: the event leaves its mark in the trace although it
                  // adds no history line.
                  EXPECT_NE(vn_testing::ReadTrace().find("Unknown Adapter Status Event Type 802"),
                            std::string::npos);

                  // While a window takes the events, they go to it and not to the history.
                  RECT nowhere{};
                  ASSERT_TRUE(target.CreateEx(0, u"Target", u"", WS_POPUP, nowhere, nullptr, 0));
                  Sheet().SetAdapterEventTarget(&target);
                  // The 2049 request reaches the window as two messages, 2050 and then 2049, both
                  // with the value 3. Together with the 2053 event that makes the three awaited
                  // below.
                  Deliver(*app.GetConfig(), {{2049, 3, u"", app.GetConfig()->GetAdapter()},
                                             {2053, 0, u"SSID-X", app.GetConfig()->GetAdapter()}});
                  ASSERT_TRUE(RunUiUntil([&] { return target.events.size() >= 3; }, 10000));
                  EXPECT_EQ(target.events[0], (std::pair<WPARAM, LPARAM>{2050, 3}));
                  EXPECT_EQ(target.events[1], (std::pair<WPARAM, LPARAM>{2049, 3}));
                  EXPECT_EQ(target.events[2].first, 2053u);
                  EXPECT_EQ(history.lines.size(), 6u);
                  // Detached before the window is destroyed, so the sheet is not left with a
                  // target that no longer exists.
                  Sheet().SetAdapterEventTarget(nullptr);
                  target.DestroyWindow();
              }}));
    app.ExitInstance();
}

TEST_F(Events, OnlyTheCurrentAdaptersRemovalDropsItAndAnInsertionSelectsAgain) {
    VnApp app(vn_testing::TestLibraries());
    // Asks the configuration anew at each call, so every check sees the adapter selected at that
    // moment.
    const auto adapter_name = [&] {
        return app.GetConfig()->GetAdapterName().str();
    };
    ASSERT_TRUE(vn_testing::RunApp(
        app, {[&] {
            EXPECT_EQ(adapter_name(), kFirstAdapter);
            // The second adapter goes first. Once the current one is removed too, none is left to
            // fall back on, and a later selection can come only from the insertion.
            ASSERT_TRUE(driver::test::RemoveAdapter(kSecondAdapter));
            // This removal changes nothing in the selection that could be awaited, so the trace
            // line serves as the sign that the notice has arrived.
            ASSERT_TRUE(RunUiUntil(
                [&] {
                    return vn_testing::ReadTrace().find("WC_NOTIFY_ADAPTER_REMOVED") !=
                           std::string::npos;
                },
                10000));
            EXPECT_EQ(adapter_name(), kFirstAdapter) << "another adapter went";
            EXPECT_NE(app.GetConfig()->GetDriver(), nullptr);
            EXPECT_NE(app.GetConfig()->GetMonitor(), nullptr);

            ASSERT_TRUE(driver::test::RemoveAdapter(kFirstAdapter));
            // Removal is reported from another thread, so the test runs the message loop until the
            // adapter is dropped; driver, adapter configuration, monitor and name must then be
            // gone with it.
            ASSERT_TRUE(
                RunUiUntil([&] { return app.GetConfig()->GetAdapter() == nullptr; }, 10000));
            EXPECT_EQ(app.GetConfig()->GetDriver(), nullptr);
            EXPECT_EQ(app.GetConfig()->GetAdapterConfig(), nullptr);
            EXPECT_EQ(app.GetConfig()->GetMonitor(), nullptr);
            EXPECT_TRUE(adapter_name().empty());

            driver::AdapterConfig again;
            // The removed second adapter's name returns, so the check below also shows that the
            // selection moved on from the first adapter's name.
            again.name = kSecondAdapter;
            again.description = u"Second Card";
            again.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x66};
            std::string error;
            ASSERT_TRUE(driver::test::AddAdapter(again, error)) << error;
            ASSERT_TRUE(
                RunUiUntil([&] { return app.GetConfig()->GetAdapter() != nullptr; }, 10000));
            EXPECT_EQ(adapter_name(), kSecondAdapter);
            EXPECT_NE(app.GetConfig()->GetDriver(), nullptr);
            EXPECT_NE(app.GetConfig()->GetMonitor(), nullptr);
        }}));
    app.ExitInstance();
    const std::string trace = vn_testing::ReadTrace();
    EXPECT_NE(trace.find("VnAppConfig: EVENT: WC_NOTIFY_ADAPTER_INSERT\n"), std::string::npos);
    EXPECT_NE(trace.find("Got WgAdapterMonitor\n"), std::string::npos);
}

}  // namespace
