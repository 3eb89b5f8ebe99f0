// The adapter object's connection reset: through the network-connections manager (libnetcon.so,
// registered in the test's registry) on the caller's thread or on the worker, with the link
// rebound, and the worker's end as the client sees it.
//
// The worker calls the recorder's hook after the recorder has noted the completion event, and a
// run's thread outlives the test unless the test waits for it: every test ends only once each
// worker it started has exited, and hooks refer to nothing shorter-lived than the fixture.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api_fixture.h"
#include "krl_attr_codec.h"
#include "registry_testing/temp_registry.h"

namespace {

constexpr LONG kOidGenMediaConnectStatus = 0x00010114;

class KrlAdapterResetTest : public ApiFixture {
protected:
    void TearDown() override {
        EXPECT_TRUE(WaitForWorkersToExit()) << "a reset worker still runs as the test ends";
        ApiFixture::TearDown();
        // The program's tests share one registry: the next test starts without the manager.
        if (unregister_connection_manager_) {
            EXPECT_EQ(unregister_connection_manager_(), S_OK);
        }
    }

    // An asynchronous reset through the connection manager, counted when its worker started.
    HRESULT StartAsyncReset() {
        const HRESULT result =
            adapter2_->ResetConnection(VARIANT_TRUE, KrlConnResetMethod_ConnectionMgr);
        if (result == S_OK)
            ++workers_started_;
        return result;
    }

    // Each started worker has left its body's last step: it calls no hook and traces no more.
    bool WaitForWorkersToExit() {
        const size_t started = workers_started_;
        return recorder_->traces.WaitFor([started](const std::vector<std::u16string>& lines) {
            return static_cast<size_t>(std::count(lines.begin(), lines.end(),
                                                  u"KRLAPI: Exiting CConnectionReset thread\n")) >=
                   started;
        });
    }

    void StartAdapter() {
        StartWithAdapter();
        LONG cookie = 0;
        ASSERT_EQ(adapter_->AddListener(recorder_.Get(), &cookie), S_OK);
    }

    void RegisterConnectionManager() {
        void* library = dlopen(NETCON_LIBRARY, RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        auto register_server = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        auto unregister_server =
            reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllUnregisterServer"));
        ASSERT_NE(register_server, nullptr);
        ASSERT_NE(unregister_server, nullptr);
        ASSERT_EQ(register_server(), S_OK);
        unregister_connection_manager_ = unregister_server;
    }

    static size_t ResetCompletions(const std::vector<KrlAdapterEvent>& events) {
        return static_cast<size_t>(
            std::count(events.begin(), events.end(), KrlAdptEvt_ConnectionResetComplete));
    }

    bool WaitForResetComplete(size_t count = 1) {
        return recorder_->adapter_events.WaitFor(
            [count](const std::vector<KrlAdapterEvent>& events) {
                return ResetCompletions(events) >= count;
            });
    }

    HRESULT QueryMediaState() {
        ComVariant buffer;
        const BYTE room[4] = {};
        BytesToSafeArray(room, sizeof(room), buffer.Ptr());
        return adapter_->GetOID(kOidGenMediaConnectStatus, buffer.Ptr());
    }

    size_t workers_started_ = 0;
    HRESULT (*unregister_connection_manager_)() = nullptr;
};

TEST_F(KrlAdapterResetTest, ConnectionManagerDisablesAndEnablesTheConnectionAndTheLinkIsRebound) {
    RegisterConnectionManager();
    StartAdapter();
    EXPECT_EQ(adapter2_->ResetConnection(VARIANT_FALSE, KrlConnResetMethod_ConnectionMgr), S_OK);
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Adapter guid to reset connection: " +
                                                kWirelessName + u"\n"));
    EXPECT_TRUE(
        recorder_->HasTraceStartingWith(u"KRLAPI: Found connection for adapter: Veltrix Wireless"));
    EXPECT_TRUE(recorder_->HasTraceStartingWith(u"KRLAPI: Adapter rebind state: success\n"));
    EXPECT_TRUE(recorder_->api_events.WaitForItem(
        [](const ApiEvent& event) { return event.event == KrlApiEvt_AdapterAdded; }));
    EXPECT_EQ(QueryMediaState(), S_OK);  // through the new link
}

TEST_F(KrlAdapterResetTest, MethodsAreChosenAndCheckedBeforeAnyWork) {
    StartAdapter();
    struct Case {
        int method;
        HRESULT result;
    };
    // Later than Vista the default is the interface reset, which the NDIS 5 adapter lacks.
    for (const Case& c : {Case{KrlConnResetMethod_Default, E_NOTIMPL},
                          Case{KrlConnResetMethod_ResetInterface, E_NOTIMPL},
                          Case{KrlConnResetMethod_None, E_INVALIDARG}, Case{4, E_INVALIDARG},
                          Case{-1, E_INVALIDARG}}) {
        EXPECT_EQ(
            adapter2_->ResetConnection(VARIANT_FALSE, static_cast<KrlConnResetMethod>(c.method)),
            c.result)
            << c.method;
    }
    EXPECT_EQ(adapter2_->ResetConnection(VARIANT_TRUE, KrlConnResetMethod_None), E_INVALIDARG);
}

TEST_F(KrlAdapterResetTest, AsynchronousResetCompletesAlsoWhenTheConnectionIsNotFound) {
    StartAdapter();  // no connection manager registered
    EXPECT_EQ(StartAsyncReset(), S_OK);
    EXPECT_TRUE(WaitForResetComplete());
    EXPECT_TRUE(recorder_->HasTraceStartingWith(
        u"KRLAPI: ERROR: CreateInstance of CLSID_ConnectionManager failed.\n"));
    EXPECT_TRUE(
        recorder_->HasTraceStartingWith(u"KRLAPI: ERROR: Unable to find adapter connection.\n"));
    EXPECT_EQ(QueryMediaState(), S_OK);  // the link was left alone
}

TEST_F(KrlAdapterResetTest, ReleasingTheAdapterFromTheCompletionEventDoesNotHang) {
    RegisterConnectionManager();
    StartAdapter();
    // The client lets go of its last reference when it learns that the reset is complete.
    recorder_->on_adapter_event = [this](KrlAdapterEvent event) {
        if (event == KrlAdptEvt_ConnectionResetComplete) {
            adapter2_.Reset();
            adapter_.Reset();
        }
    };
    ASSERT_EQ(StartAsyncReset(), S_OK);
    EXPECT_TRUE(recorder_->traces.WaitForItem(
        [](const std::u16string& line) { return line == u"KRLAPI: ~CKrlAdapter completed\n"; }));
    EXPECT_TRUE(WaitForWorkersToExit());
}

TEST_F(KrlAdapterResetTest, ASecondResetWhileTheFirstStillRunsIsRefused) {
    RegisterConnectionManager();
    StartAdapter();
    // The first run stays inside its rebind: the new link's first request waits in the driver.
    const driver::test::RequestSelector rebind{kWirelessName, driver::test::RequestKind::Control,
                                               driver::IOCTL_GAVEX_SET_EAPOL_TYPES};
    driver::test::HoldNext(rebind);
    ASSERT_EQ(StartAsyncReset(), S_OK);
    ASSERT_TRUE(driver::test::WaitForHeld(rebind, std::chrono::seconds(10)));
    EXPECT_EQ(StartAsyncReset(), E_FAIL);
    EXPECT_EQ(ResetCompletions(recorder_->adapter_events.Items()), 0u);  // still running
    ASSERT_TRUE(driver::test::ReleaseHeld(rebind));
    ASSERT_TRUE(WaitForWorkersToExit());
    EXPECT_EQ(StartAsyncReset(), S_OK);
    EXPECT_TRUE(WaitForResetComplete(2));
}

TEST_F(KrlAdapterResetTest, OidCallsDuringARebindDoNotRaceTheLinkReplacement) {
    RegisterConnectionManager();
    StartAdapter();
    std::atomic<bool> done{false};
    std::thread caller([&] {
        while (!done) {
            const HRESULT result = QueryMediaState();
            EXPECT_TRUE(result == S_OK || result == KrlError_InitializedIncorrectly ||
                        FAILED(result));
            const BYTE frame[18] = {0x02, 0, 0, 0, 0, 9, 0x02, 0, 0, 0, 0, 1, 0x88, 0x8E};
            object_->SendLinkPacket(frame, sizeof(frame), 0);
        }
    });
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(adapter2_->ResetConnection(VARIANT_FALSE, KrlConnResetMethod_ConnectionMgr),
                  S_OK);
    }
    done = true;
    caller.join();
    EXPECT_EQ(QueryMediaState(), S_OK);
}

}  // namespace
