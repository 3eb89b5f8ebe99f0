// The scripted fake as the callers' tests use it: created through CoCreateInstance after its
// DllRegisterServer, its devices found by UDN and type, its actions answered by the test's
// functions and its events delivered on its own thread; and the callback list both the fake and
// the control point use: a callback removed during a delivery to it is waited for, except from
// inside that delivery.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "com/co_create.h"
#include "com/enum_variant.h"
#include "registry_testing/temp_registry.h"
#include "upnp/upnp_device.h"
#include "upnp/variant_arguments.h"
#include "upnp_testing/fake_network.h"
#include "upnp_testing/fake_service.h"

// These tests script a service from one side and observe it from the other. For each test the
// fixture puts one device with one service into the shared `FakeNetwork` and creates a finder
// through COM. `service_` then sets answers and fires events, while the test's calls go from
// finder to device to service as a client's would. `DllRegisterServer` has to succeed before the
// first `CoCreateInstance`, and `Clear` keeps one test's device out of the next.
extern "C" HRESULT DllRegisterServer();

namespace {

const std::u16string kType = u"urn:schemas-wifialliance-org:device:WFADevice:1";
const std::u16string kServiceId = u"urn:wifialliance-org:serviceId:WFAWLANConfig1";
const std::u16string kUdn = u"uuid:87654321-9abc-def0-1234-56789abcdef0";

// Records what it is told; `during` runs inside each StateVariableChanged.
class RecordingCallback final : public ComObject<RecordingCallback, IUPnPServiceCallback> {
public:
    // Called on the delivering thread while the test reads from its own, hence the lock. Its scope
    // ends before `during` runs, so `during` may block or call back into the service while
    // `Names()` and `Thread()` stay usable.
    HRESULT StateVariableChanged(IUPnPService*, LPCWSTR name, VARIANT value) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            names_.emplace_back(name);
            types_.push_back(value.vt);
            thread_ = std::this_thread::get_id();
        }
        if (during)
            during();
        return S_OK;
    }
    HRESULT ServiceInstanceDied(IUPnPService*) override {
        died_ = true;
        return S_OK;
    }
    std::vector<std::u16string> Names() {
        std::lock_guard<std::mutex> lock(lock_);
        return names_;
    }
    std::thread::id Thread() {
        std::lock_guard<std::mutex> lock(lock_);
        return thread_;
    }

    // Read without the lock, so assign it only while no delivery is running.
    std::function<void()> during;
    std::atomic<bool> died_{false};
    std::vector<VARTYPE> types_;

private:
    // The constructor is private, so the inherited `Create` needs this friendship to build the
    // object.
    friend class ComObject<RecordingCallback, IUPnPServiceCallback>;
    RecordingCallback() = default;
    std::mutex lock_;
    std::vector<std::u16string> names_;
    std::thread::id thread_;
};

class FakeControlPoint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(DllRegisterServer(), S_OK); }

    void SetUp() override {
        // The test keeps the concrete `FakeService` for scripting, while the device gets the same
        // object as an `IUPnPService`. What is set here therefore shows through `FoundService()`.
        service_ = upnptest::FakeService::Create(kServiceId,
                                                 u"urn:schemas-wifialliance-org:"
                                                 u"service:WFAWLANConfig:1");
        upnp::DeviceRecord record;
        record.udn = kUdn;
        record.type = kType;
        record.friendly_name = u"PeerAp";
        device_ = upnp::Device::Create(
            record, std::vector<ComPtr<IUPnPService>>{ComPtr<IUPnPService>(service_.Get())});
        upnptest::FakeNetwork::Instance().Add(device_.Get());
        ASSERT_EQ(CoCreateInstance(CLSID_UPnPDeviceFinder, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IUPnPDeviceFinder, finder_.PutVoid()),
                  S_OK);
    }
    void TearDown() override { upnptest::FakeNetwork::Instance().Clear(); }

    // Uses EXPECT because gtest's ASSERT macros return without a value and so only compile in void
    // functions.
    ComPtr<IUPnPService> FoundService() {
        ComPtr<IUPnPDevice> device;
        EXPECT_EQ(finder_->FindByUDN(ComBstr(kUdn).Get(), device.Put()), S_OK);
        ComPtr<IUPnPServices> services;
        EXPECT_EQ(device->get_Services(services.Put()), S_OK);
        ComPtr<IUPnPService> service;
        EXPECT_EQ(services->get_Item(ComBstr(kServiceId).Get(), service.Put()), S_OK);
        return service;
    }

    ComPtr<upnptest::FakeService> service_;
    ComPtr<upnp::Device> device_;
    ComPtr<IUPnPDeviceFinder> finder_;
};

TEST_F(FakeControlPoint, FindsByExactUdnAndByType) {
    ComPtr<IUPnPDevice> device;
    EXPECT_EQ(finder_->FindByUDN(ComBstr(kUdn).Get(), device.Put()), S_OK);
    EXPECT_EQ(device.Get(), static_cast<IUPnPDevice*>(device_.Get()));
    // The same UDN in upper case does not match. The answer is S_FALSE, which SUCCEEDED() accepts,
    // so callers must compare with S_OK or test the pointer.
    EXPECT_EQ(finder_->FindByUDN(ComBstr(u"UUID:87654321-9ABC-DEF0-1234-56789ABCDEF0").Get(),
                                 device.Put()),
              S_FALSE);
    // `device` held the match from the first search, so its being empty shows that a miss leaves
    // no stale pointer behind.
    EXPECT_FALSE(device);

    ComPtr<IUPnPDevices> devices;
    ASSERT_EQ(finder_->FindByType(ComBstr(kType).Get(), 0, devices.Put()), S_OK);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(devices->get__NewEnum(unknown.Put()), S_OK);
    ComPtr<IEnumVARIANT> enumerator;
    // The enumerator comes back as a plain IUnknown and its elements as VT_DISPATCH, so both need
    // a QueryInterface before they are usable.
    ASSERT_EQ(unknown.As(&enumerator), S_OK);
    ComVariant element;
    ASSERT_EQ(enumerator->Next(1, element.Ptr(), nullptr), S_OK);
    ASSERT_EQ(element.Get().vt, VT_DISPATCH);
    ComPtr<IUPnPDevice> enumerated;
    ASSERT_EQ(element.Get().pdispVal->QueryInterface(IID_IUPnPDevice, enumerated.PutVoid()), S_OK);
    ComBstr udn;
    EXPECT_EQ(enumerated->get_UniqueDeviceName(udn.Put()), S_OK);
    EXPECT_EQ(udn.View(), kUdn);
    ComVariant none;
    EXPECT_EQ(enumerator->Next(1, none.Ptr(), nullptr), S_FALSE);

    // Unlike the UDN search, a type search without a match gives S_OK and an empty collection.
    // `count` starts at -1 so that a 0 must have been written by the call.
    ASSERT_EQ(finder_->FindByType(ComBstr(u"urn:other").Get(), 0, devices.Put()), S_OK);
    LONG count = -1;
    EXPECT_EQ(devices->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    // Two searches by UDN and two by type, the fruitless ones included.
    EXPECT_EQ(upnptest::FakeNetwork::Instance().Searches(), 4);

    upnptest::FakeNetwork::Instance().FailSearches(E_FAIL);
    EXPECT_EQ(finder_->FindByUDN(ComBstr(kUdn).Get(), device.Put()), E_FAIL);
}

TEST_F(FakeControlPoint, ActionsGetTheirArgumentsAndAnswerInOrder) {
    std::vector<uint8_t> received;
    service_->SetAction(u"PutMessage",
                        [&](const std::vector<ComVariant>& in, std::vector<ComVariant>* out) {
                            if (in.size() != 1 || !upnp::ReadByteArray(in[0].Get(), &received))
                                return UPNP_E_INVALID_ARGUMENTS;
                            out->push_back(upnp::MakeByteArray({0x10, 0x4A}));
                            return S_OK;
                        });
    service_->SetAction(u"GetDeviceInfo",
                        [](const std::vector<ComVariant>& in, std::vector<ComVariant>*) {
                            return in.empty() ? S_OK : UPNP_E_INVALID_ARGUMENTS;
                        });
    ComPtr<IUPnPService> service = FoundService();

    ComVariant in;
    // `MakeOutArguments` packs what the caller sends and `ReadInArguments` unpacks what comes
    // back. Here {1, 2, 3} reaches the handler as its one input, and its {0x10, 0x4A} returns as
    // `answers[0]`.
    ASSERT_EQ(upnp::MakeOutArguments({upnp::MakeByteArray({1, 2, 3})}, in.Ptr()), S_OK);
    ComVariant out, result;
    ASSERT_EQ(
        service->InvokeAction(ComBstr(u"PutMessage").Get(), in.Get(), out.Ptr(), result.Ptr()),
        S_OK);
    EXPECT_EQ(received, (std::vector<uint8_t>{1, 2, 3}));
    std::vector<ComVariant> answers;
    ASSERT_EQ(upnp::ReadInArguments(out.Get(), &answers), S_OK);
    std::vector<uint8_t> answer;
    ASSERT_TRUE(upnp::ReadByteArray(answers.at(0).Get(), &answer));
    EXPECT_EQ(answer, (std::vector<uint8_t>{0x10, 0x4A}));
    EXPECT_EQ(result.Get().vt, VT_EMPTY);

    // [out] VARIANTs are written without being read: each call gets fresh ones.
    ComVariant empty, info_out, info_result, unknown_out, unknown_result;
    // A call without arguments is packed as a single empty VARIANT. The handler must see an empty
    // list, not one empty element, or it would answer UPNP_E_INVALID_ARGUMENTS.
    ASSERT_EQ(upnp::MakeOutArguments({ComVariant()}, empty.Ptr()), S_OK);
    EXPECT_EQ(service->InvokeAction(ComBstr(u"GetDeviceInfo").Get(), empty.Get(), info_out.Ptr(),
                                    info_result.Ptr()),
              S_OK);
    EXPECT_EQ(service->InvokeAction(ComBstr(u"Unknown").Get(), empty.Get(), unknown_out.Ptr(),
                                    unknown_result.Ptr()),
              UPNP_E_INVALID_ACTION);
    // "Unknown" has no handler and was refused, yet it is recorded, in call order.
    EXPECT_EQ(service_->Calls(),
              (std::vector<std::u16string>{u"PutMessage", u"GetDeviceInfo", u"Unknown"}));
}

TEST_F(FakeControlPoint, InitialEventComesBeforeAddCallbackReturnsAndEventsOnItsThread) {
    ComVariant status;
    status.Get().vt = VT_UI1;
    status.Get().bVal = 1;
    // Has to be set before `AddCallback`, which delivers it.
    service_->SetInitialEvent(u"STAStatus", status);
    ComPtr<IUPnPService> service = FoundService();
    ComPtr<RecordingCallback> callback = RecordingCallback::Create();
    ASSERT_EQ(service->AddCallback(static_cast<IUPnPServiceCallback*>(callback.Get())), S_OK);
    EXPECT_EQ(callback->Names(), std::vector<std::u16string>{u"STAStatus"});

    service_->FireEvent(u"WLANEvent", upnp::MakeByteArray({2}));
    // Checked without waiting, which relies on `FireEvent` returning only once the callback has
    // run.
    EXPECT_EQ(callback->Names(), (std::vector<std::u16string>{u"STAStatus", u"WLANEvent"}));
    EXPECT_NE(callback->Thread(), std::this_thread::get_id());
    service_->FireServiceDied();
    EXPECT_TRUE(callback->died_);

    ComPtr<IKrlUpnpServiceCallbacks> callbacks;
    ASSERT_EQ(service.As(&callbacks), S_OK);
    EXPECT_EQ(callbacks->RemoveCallback(static_cast<IUPnPServiceCallback*>(callback.Get())), S_OK);
    // A second removal finds nothing and says so with S_FALSE, not an error.
    EXPECT_EQ(callbacks->RemoveCallback(static_cast<IUPnPServiceCallback*>(callback.Get())),
              S_FALSE);
    service_->FireEvent(u"APStatus", status);
    // Still the two earlier names: the event fired after the removal did not arrive.
    EXPECT_EQ(callback->Names().size(), 2u);

    service_->FailAddCallback(E_ACCESSDENIED);
    EXPECT_EQ(service->AddCallback(static_cast<IUPnPServiceCallback*>(callback.Get())),
              E_ACCESSDENIED);
}

TEST_F(FakeControlPoint, RemoveCallbackWaitsForADeliveryInProgressButNotFromInsideIt) {
    ComPtr<IUPnPService> service = FoundService();
    ComPtr<IKrlUpnpServiceCallbacks> callbacks;
    ASSERT_EQ(service.As(&callbacks), S_OK);
    ComPtr<RecordingCallback> callback = RecordingCallback::Create();
    // A raw pointer that holds no reference; `callback` keeps the object alive for the whole test.
    IUnknown* identity = static_cast<IUPnPServiceCallback*>(callback.Get());
    ASSERT_EQ(service->AddCallback(identity), S_OK);

    // From inside: returns at once.
    HRESULT inside = E_FAIL;
    callback->during = [&] {
        // Runs on the delivery's own thread. Waiting here for the delivery to end would deadlock,
        // since it cannot end until this call returns.
        inside = callbacks->RemoveCallback(identity);
    };
    service_->FireEvent(u"STAStatus", ComVariant());
    EXPECT_EQ(inside, S_OK);
    EXPECT_FALSE(service_->HasCallbacks());

    // From another thread while a delivery is held: returns only after it.
    ASSERT_EQ(service->AddCallback(identity), S_OK);
    // `entered` tells the test that the delivery has begun, and `release` lets it finish. A
    // promise can be set only once, so this `during` serves exactly one event.
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    callback->during = [&] {
        entered.set_value();
        released.wait();
    };
    // `FireEvent` blocks for as long as the delivery is held, so it needs a thread of its own.
    std::thread fire([&] { service_->FireEvent(u"APStatus", ComVariant()); });
    // Without this wait the removal could come before the delivery and return at once, proving
    // nothing.
    entered.get_future().wait();
    std::promise<void> removed;
    std::future<void> remove_done = removed.get_future();
    std::thread remove([&] {
        callbacks->RemoveCallback(identity);
        removed.set_value();
    });
    // The remover does not finish while the delivery is held; it does once it is released.
    EXPECT_EQ(remove_done.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // Must precede both joins, as each thread is blocked until the delivery ends.
    release.set_value();
    remove.join();
    fire.join();
    EXPECT_EQ(remove_done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

}  // namespace
