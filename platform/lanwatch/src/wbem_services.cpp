/*
 * Carries link changes from the watcher to the sinks that asked for them. A client connects
 * through the locator, gets a services object of its own and subscribes a sink to one class per
 * query. The watcher's callback then picks the sinks of the changed class and hands each a new
 * object whose text names the class and the interface. Cancelling and reporting meet in the list
 * of running calls, which lets a cancel wait for the call it overlaps.
 */
#include "wbem_services.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "win32/text.h"

namespace lanwatch {
namespace {

constexpr const char16_t* kClasses[] = {kMediaConnectClass, kMediaDisconnectClass, kArrivalClass,
                                        kRemovalClass};

// Strips spaces only, not tabs or line breaks, and returns a view into the caller's text.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == u' ') {
        text.remove_suffix(1);
    }
    return text;
}

// The class of "SELECT * FROM CLASS" (keywords in any case), when it is one of the four.
std::optional<std::u16string> QueriedClass(std::u16string_view query) {
    constexpr std::u16string_view kPrefix = u"SELECT * FROM ";
    query = Trim(query);
    // Only this copy of the first 14 units is upper-cased, so "select * from " passes while the
    // class name must match in exact case. A shorter query gives a shorter head, which fails the
    // comparison before the substr below could run past the end.
    std::u16string head(query.substr(0, std::min(query.size(), kPrefix.size())));
    for (char16_t& unit : head) {
        if (unit >= u'a' && unit <= u'z') {
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        }
    }
    if (head != kPrefix) {
        return std::nullopt;
    }
    const std::u16string_view name = Trim(query.substr(kPrefix.size()));
    for (const char16_t* known : kClasses) {
        if (name == known) {
            return std::u16string(name);
        }
    }
    return std::nullopt;
}

// Forwards the sink's calls to the object the stub was made for.
class ObjectStub final : public ComObject<ObjectStub, IWbemObjectSink> {
public:
    HRESULT Indicate(LONG count, IWbemClassObject** objects) override {
        return target_->Indicate(count, objects);
    }
    HRESULT SetStatus(LONG flags, HRESULT result, BSTR parameter,
                      IWbemClassObject* object) override {
        return target_->SetStatus(flags, result, parameter, object);
    }

private:
    friend class ComObject<ObjectStub, IWbemObjectSink>;
    explicit ObjectStub(ComPtr<IWbemObjectSink> target) : target_(std::move(target)) {}
    // Keeps the target alive as long as the stub, even when the client has released its own
    // reference.
    const ComPtr<IWbemObjectSink> target_;
};

}  // namespace

// The caller owns the returned string and frees it with SysFreeString. For the interface eth0 the
// text holds the line InstanceName = "eth0";.
HRESULT WbemClassObject::GetObjectText(LONG /*flags*/, BSTR* text) {
    if (text == nullptr) {
        return WBEM_E_INVALID_PARAMETER;
    }
    const std::u16string mof = u"instance of " + class_ +
                               u"\n{\n\tActive = TRUE;\n\tInstanceName = \"" + instance_ +
                               u"\";\n};\n";
    *text = SysAllocString(mof.c_str());
    return *text != nullptr ? WBEM_S_NO_ERROR : E_OUTOFMEMORY;
}

WbemServices::~WbemServices() {
    // The watcher's callback uses the mutex and the subscriptions through a plain this pointer, so
    // its thread has to end while they still exist.
    watcher_.reset();  // no report runs after this
}

HRESULT WbemServices::ExecNotificationQueryAsync(const BSTR language, const BSTR query,
                                                 LONG /*flags*/, IWbemContext* /*context*/,
                                                 IWbemObjectSink* sink) {
    if (language == nullptr || query == nullptr || sink == nullptr) {
        return WBEM_E_INVALID_PARAMETER;
    }
    // Language and query are checked before the lock is taken, so a refused query never starts a
    // watcher thread.
    if (std::u16string_view(language) != u"WQL") {
        return WBEM_E_INVALID_QUERY_TYPE;
    }
    const std::optional<std::u16string> ndisClass = QueriedClass(query);
    if (!ndisClass) {
        return WBEM_E_INVALID_QUERY;
    }
    // Held until the subscription is stored: a change seen by a watcher just started waits in
    // Report for this lock and then finds the first subscriber.
    const std::lock_guard lock(mutex_);
    if (!watcher_) {
        auto watcher = std::make_unique<LinkWatcher>(
            [this](const char16_t* changed, const std::string& interface) {
                Report(changed, interface);
            });
        // The failed watcher is dropped and not stored, so the next query tries again.
        if (!watcher->Started()) {
            return WBEM_E_FAILED;
        }
        watcher_ = std::move(watcher);
    }
    // A sink gets one entry per query, so it may follow several classes at once.
    subscriptions_.push_back({ComPtr<IWbemObjectSink>(sink), *ndisClass});
    return WBEM_S_NO_ERROR;
}

HRESULT WbemServices::CancelAsyncCall(IWbemObjectSink* sink) {
    // Releasing a sink can run its destructor, which is the client's code and may call back into
    // this object; the mutex must be free by then.
    std::vector<Subscription> cancelled;
    {
        std::unique_lock lock(mutex_);
        // Moves all entries of the sink to the end, whatever their class, so one call cancels all
        // its queries.
        const auto kept = std::stable_partition(
            subscriptions_.begin(), subscriptions_.end(),
            [&](const Subscription& subscription) { return subscription.sink.Get() != sink; });
        if (kept == subscriptions_.end()) {
            return WBEM_E_NOT_FOUND;
        }
        std::move(kept, subscriptions_.end(), std::back_inserter(cancelled));
        subscriptions_.erase(kept, subscriptions_.end());
        // A sink may cancel itself from within Indicate. Waiting there would never end, because
        // its entry in the list of running calls goes only after Indicate returns. The watcher
        // exists here, since a subscription is stored only after it.
        if (!watcher_->IsWatcherThread()) {
            calls_done_.wait(lock, [&] {
                return std::find(calling_.begin(), calling_.end(), sink) == calling_.end();
            });
        }
    }
    return WBEM_S_NO_ERROR;  // the references go with `cancelled`, outside the lock
}

void WbemServices::Report(const char16_t* ndisClass, const std::string& interface) {
    // References of its own keep the sinks alive and the loop valid while the lock is released and
    // subscriptions change.
    std::vector<ComPtr<IWbemObjectSink>> sinks;
    std::unique_lock lock(mutex_);
    for (const Subscription& subscription : subscriptions_) {
        if (subscription.ndisClass == ndisClass) {
            sinks.push_back(subscription.sink);
        }
    }
    for (const ComPtr<IWbemObjectSink>& sink : sinks) {
        // This check and the entry in calling_ share one hold of the lock. A cancel therefore
        // either comes first and the call is skipped, or finds the entry and waits for it.
        const bool subscribed = std::any_of(subscriptions_.begin(), subscriptions_.end(),
                                            [&](const Subscription& subscription) {
                                                return subscription.sink.Get() == sink.Get();
                                            });
        if (!subscribed) {
            continue;  // cancelled meanwhile
        }
        calling_.push_back(sink.Get());
        lock.unlock();
        ComPtr<WbemClassObject> object = WbemClassObject::Create(ndisClass, Utf8ToUtf16(interface));
        IWbemClassObject* objects[] = {object.Get()};
        // When no object could be made the sink misses this change, but its entry is still removed
        // below; otherwise a cancel would wait forever.
        if (object) {
            sink->Indicate(1, objects);
        }
        lock.lock();
        calling_.erase(std::find(calling_.begin(), calling_.end(), sink.Get()));
        calls_done_.notify_all();
    }
}

HRESULT WbemLocator::ConnectServer(const BSTR network_resource, const BSTR /*user*/,
                                   const BSTR /*password*/, const BSTR /*locale*/,
                                   LONG /*security_flags*/, const BSTR /*authority*/,
                                   IWbemContext* /*context*/, IWbemServices** services) {
    if (services == nullptr) {
        return WBEM_E_INVALID_PARAMETER;
    }
    *services = nullptr;
    // Compared in exact case. The result was cleared before, so a refused caller holds a null
    // pointer.
    if (network_resource == nullptr || std::u16string_view(network_resource) != u"ROOT\\WMI") {
        return WBEM_E_INVALID_NAMESPACE;
    }
    ComPtr<WbemServices> created = WbemServices::Create();
    if (!created) {
        return E_OUTOFMEMORY;
    }
    *services = created.Detach();
    return WBEM_S_NO_ERROR;
}

HRESULT UnsecuredApartment::CreateObjectStub(IUnknown* object, IUnknown** stub) {
    if (stub == nullptr) {
        return E_POINTER;
    }
    *stub = nullptr;
    ComPtr<IWbemObjectSink> target;
    // An object that does not offer the sink interface is refused here, so a stub always has a
    // target to forward to.
    if (object == nullptr ||
        FAILED(object->QueryInterface(IID_IWbemObjectSink, target.PutVoid()))) {
        return E_INVALIDARG;
    }
    ComPtr<ObjectStub> created = ObjectStub::Create(std::move(target));
    if (!created) {
        return E_OUTOFMEMORY;
    }
    *stub = static_cast<IWbemObjectSink*>(created.Detach());
    return S_OK;
}

}  // namespace lanwatch
