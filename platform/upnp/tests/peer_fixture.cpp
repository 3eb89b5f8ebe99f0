/*
 * Records what a service reports to its callback and prepares, for each test, a network, a
 * registered library and a device finder. The callback methods change the record under one lock
 * and then signal, so a test thread can wait in WaitFor or take a copy with Events. SetUp must run
 * in its order, since each stage uses the one before it, and a failed ASSERT leaves the later
 * members empty.
 */
#include "peer_fixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include "com/co_create.h"
#include "peer_testing/peer_tests.h"
#include "registry_testing/temp_registry.h"
#include "win32/text.h"

namespace upnppeer {

HRESULT RecordingCallback::StateVariableChanged(IUPnPService*, LPCWSTR name, VARIANT value) {
    Event event{name, ComVariant()};
    // The event takes its own copy, because the VARIANT passed in belongs to the caller. The copy
    // is made before the lock is taken.
    VariantCopy(event.value.Ptr(), &value);
    {
        std::lock_guard<std::mutex> lock(events_lock_);
        events_.push_back(std::move(event));
    }
    events_changed_.notify_all();
    return S_OK;
}

HRESULT RecordingCallback::ServiceInstanceDied(IUPnPService*) {
    {
        std::lock_guard<std::mutex> lock(events_lock_);
        died_ = true;
    }
    events_changed_.notify_all();
    return S_OK;
}

std::vector<Event> RecordingCallback::Events() {
    std::lock_guard<std::mutex> lock(events_lock_);
    return events_;
}

bool RecordingCallback::WaitFor(
    const std::function<bool(const std::vector<Event>&, bool died)>& check,
    std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(events_lock_);
    // The check runs with events_lock_ held, so it must not call Events or WaitFor, which would
    // lock the same mutex again. It is tested before any waiting, so a limit of 0 ms simply polls.
    return events_changed_.wait_for(lock, limit, [&] { return check(events_, died_); });
}

void PeerFixture::SetUp() {
    KRL_REQUIRE_PEER_TESTS();
    network_ = std::make_unique<krltest::PeerNetwork>("u");
    ASSERT_TRUE(network_->Ready()) << network_->Error();
    ipv4_ = std::make_unique<krltest::Ipv4PeerNetwork>(*network_);
    ASSERT_TRUE(ipv4_->Ready());
    setenv("KRL_UPNP_INTERFACE", network_->StationInterface().c_str(), 1);
    setenv("KRL_UPNP_SEARCH_MS", "1500", 1);
    void* library = dlopen(UPNP_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_UPnPDeviceFinder, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUPnPDeviceFinder, finder_.PutVoid()),
              S_OK);
}

void PeerFixture::TearDown() {
    // The finder goes while the network is still up, and ipv4_ goes before the network_ it was
    // built on.
    finder_.Reset();
    ipv4_.reset();
    network_.reset();
}

ComPtr<IUPnPDevice> PeerFixture::FindByUdn(const std::string& udn, HRESULT* result) {
    ComPtr<IUPnPDevice> device;
    const HRESULT found = finder_->FindByUDN(ComBstr(Utf8ToUtf16(udn)).Get(), device.Put());
    if (result)
        *result = found;
    return device;
}

ComPtr<IUPnPService> PeerFixture::WscService(IUPnPDevice* device) {
    ComPtr<IUPnPServices> services;
    ComPtr<IUPnPService> service;
    if (device && device->get_Services(services.Put()) == S_OK)
        services->get_Item(ComBstr(kServiceId).Get(), service.Put());
    return service;
}

}  // namespace upnppeer
