// The WMI objects: the locator, the services of "ROOT\WMI" with their notification queries, the
// notification objects and the unsecured apartment's stubs.
//
// WbemServices starts its link watcher with the first query. Its subscriptions (sink and class)
// are guarded by one lock; sinks are called on the watcher's thread outside it, and
// CancelAsyncCall waits until no call of the cancelled sink runs (except on that thread).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/object_base.h"
#include "lanwatch/wbem.h"
#include "link_watcher.h"

namespace lanwatch {

class WbemClassObject final : public ComObject<WbemClassObject, IWbemClassObject> {
public:
    HRESULT GetObjectText(LONG flags, BSTR* text) override;

private:
    friend class ComObject<WbemClassObject, IWbemClassObject>;
    WbemClassObject(std::u16string ndisClass, std::u16string instance)
        : class_(std::move(ndisClass)), instance_(std::move(instance)) {}
    const std::u16string class_;
    const std::u16string instance_;
};

class WbemServices final : public ComObject<WbemServices, IWbemServices> {
public:
    static constexpr bool kAnswersIdentityQuery = true;

    HRESULT ExecNotificationQueryAsync(const BSTR language, const BSTR query, LONG flags,
                                       IWbemContext* context, IWbemObjectSink* sink) override;
    HRESULT CancelAsyncCall(IWbemObjectSink* sink) override;

private:
    friend class ComObject<WbemServices, IWbemServices>;
    WbemServices() = default;
    ~WbemServices() override;
    void Report(const char16_t* ndisClass, const std::string& interface);

    struct Subscription {
        ComPtr<IWbemObjectSink> sink;
        std::u16string ndisClass;
    };
    std::mutex mutex_;
    std::condition_variable calls_done_;
    std::vector<Subscription> subscriptions_;  // guarded by mutex_
    std::vector<IWbemObjectSink*> calling_;    // sinks being called now; guarded by mutex_
    std::unique_ptr<LinkWatcher> watcher_;     // made under mutex_, then only read
};

class WbemLocator final : public ComObject<WbemLocator, IWbemLocator> {
public:
    HRESULT ConnectServer(const BSTR network_resource, const BSTR user, const BSTR password,
                          const BSTR locale, LONG security_flags, const BSTR authority,
                          IWbemContext* context, IWbemServices** services) override;

private:
    friend class ComObject<WbemLocator, IWbemLocator>;
    WbemLocator() = default;
};

class UnsecuredApartment final : public ComObject<UnsecuredApartment, IUnsecuredApartment> {
public:
    HRESULT CreateObjectStub(IUnknown* object, IUnknown** stub) override;

private:
    friend class ComObject<UnsecuredApartment, IUnsecuredApartment>;
    UnsecuredApartment() = default;
};

}  // namespace lanwatch
