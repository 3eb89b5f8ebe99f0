// The adapter object's connection reset: through the network-connections manager (libnetcon.so,
// registered in the test's registry) on the caller's thread or on the worker, with the link
// rebound, and the worker's end as the client sees it.
#include <dlfcn.h>

#include <atomic>
#include <future>
#include <thread>

#include "api_fixture.h"
#include "krl_attr_codec.h"
#include "registry_testing/temp_registry.h"

namespace {

constexpr LONG kOidGenMediaConnectStatus = 0x00010114;

class KrlAdapterResetTest : public ApiFixture {
protected:
    void StartAdapter() {
        StartWithAdapter();
        LONG cookie = 0;
        ASSERT_EQ(adapter_->AddListener(recorder_.Get(), &cookie), S_OK);
    }

    static void RegisterConnectionManager() {
        void* library = dlopen(NETCON_LIBRARY, RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        auto register_server = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(register_server, nullptr);
        ASSERT_EQ(register_server(), S_OK);
    }

    bool WaitForResetComplete(size_t count = 1) {
        return recorder_->adapter_events.WaitFor(
            [count](const std::vector<KrlAdapterEvent>& events) {
                return static_cast<size_t>(std::count(events.begin(), events.end(),
                                                      KrlAdptEvt_ConnectionResetComplete)) >= count;
            });
    }

    HRESULT QueryMediaState() {
        ComVariant buffer;
        const BYTE room[4] = {};
        BytesToSafeArray(room, sizeof(room), buffer.Ptr());
        return adapter_->GetOID(kOidGenMediaConnectStatus, buffer.Ptr());
    }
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
    EXPECT_EQ(adapter2_->ResetConnection(VARIANT_TRUE, KrlConnResetMethod_ConnectionMgr), S_OK);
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
    ASSERT_EQ(adapter2_->ResetConnection(VARIANT_TRUE, KrlConnResetMethod_ConnectionMgr), S_OK);
    EXPECT_TRUE(recorder_->traces.WaitForItem(
        [](const std::u16string& line) { return line == u"KRLAPI: ~CKrlAdapter completed\n"; }));
    EXPECT_TRUE(recorder_->traces.WaitForItem([](const std::u16string& line) {
        return line == u"KRLAPI: Exiting CConnectionReset thread\n";
    }));
}

TEST_F(KrlAdapterResetTest, ASecondResetWhileTheFirstStillRunsIsRefused) {
    StartAdapter();
    std::promise<void> in_event;
    std::promise<void> go_on;
    std::shared_future<void> released = go_on.get_future().share();
    std::atomic<bool> first{true};
    recorder_->on_adapter_event = [&](KrlAdapterEvent event) {
        if (event == KrlAdptEvt_ConnectionResetComplete && first.exchange(false)) {
            in_event.set_value();
            released.wait();  // the first run stays busy
        }
    };
    ASSERT_EQ(adapter2_->ResetConnection(VARIANT_TRUE, KrlConnResetMethod_ConnectionMgr), S_OK);
    in_event.get_future().wait();
    EXPECT_EQ(adapter2_->ResetConnection(VARIANT_TRUE, KrlConnResetMethod_ConnectionMgr), E_FAIL);
    go_on.set_value();
    EXPECT_EQ(adapter2_->ResetConnection(VARIANT_TRUE, KrlConnResetMethod_ConnectionMgr), S_OK);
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
