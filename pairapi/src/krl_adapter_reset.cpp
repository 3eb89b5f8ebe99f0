// The adapter object's connection reset: the adapter's network connection disabled and enabled
// again through the network-connections manager, and the driver link rebound.
#include "com/co_create.h"
#include "com/task_memory.h"
#include "krl_adapter.h"
#include "netcon/netcon.h"
#include "trace_message.h"

namespace {

// NETCON_PROPERTIES as GetProperties hands them out: the record and its texts in task memory.
class CConnectionProperties {
public:
    CConnectionProperties() = default;
    // The texts are freed before the record because their pointers are read from it. The record
    // needs the null test for the same reason; the texts do not, as CoTaskMemFree accepts null.
    ~CConnectionProperties() {
        if (!record_)
            return;
        CoTaskMemFree(record_->pszwName);
        CoTaskMemFree(record_->pszwDeviceName);
        CoTaskMemFree(record_);
    }
    // A copy would free the same task memory a second time.
    CConnectionProperties(const CConnectionProperties&) = delete;
    CConnectionProperties& operator=(const CConnectionProperties&) = delete;

    NETCON_PROPERTIES** Put() { return &record_; }
    const NETCON_PROPERTIES* operator->() const { return record_; }
    explicit operator bool() const { return record_ != nullptr; }

private:
    NETCON_PROPERTIES* record_ = nullptr;
};

// Record texts may be null, and %s in a trace needs a real string.
const char16_t* TextOr(const char16_t* text) {
    return text ? text : u"";
}

// The adapter's network connection: the one whose GUID is the adapter's.
HRESULT GetConnectionInterface(CKrlAdapter* adapter, ComPtr<INetConnection>* connection) {
    ComPtr<IKrlAdapterInfo> info;
    if (FAILED(adapter->GetAdapterInfo(info.Put())) || !info) {
        TraceMessage(1, u"Unable to get adapter info.\n");
        return E_FAIL;
    }
    ComPtr<IKrlAdapterInfo2> info2;
    if (FAILED(info.As(&info2))) {
        TraceMessage(1, u"GetConnectionInterface: Unable to get adapterInfo2\n");
        return E_FAIL;
    }
    ComBstr guid_text;
    info2->get_GuidString(guid_text.Put());
    GUID guid{};
    GuidFromString(guid_text.View(), &guid);
    TraceMessage(3, u"Adapter guid to reset connection: %s\n",
                 std::u16string(guid_text.View()).c_str());

    ComPtr<INetConnectionManager> manager;
    HRESULT result = CoCreateInstance(CLSID_ConnectionManager, nullptr, CLSCTX_ALL,
                                      IidOf<INetConnectionManager>, manager.PutVoid());
    if (FAILED(result)) {
        TraceMessage(1, u"CreateInstance of CLSID_ConnectionManager failed.\n");
        return result;
    }
    ComPtr<IEnumNetConnection> connections;
    result = manager->EnumConnections(NCME_DEFAULT, connections.Put());
    if (FAILED(result)) {
        TraceMessage(1, u"EnumConnections failed.\n");
        return result;
    }
    ComPtr<INetConnection> candidate;
    // With one element asked for, COM allows a null fetched count. The end of the list answers
    // S_FALSE, which stops the loop just as an error does.
    while (connections->Next(1, candidate.Put(), nullptr) == S_OK && candidate) {
        // Declared inside the loop so that one connection's record is freed before the next is
        // read.
        CConnectionProperties properties;
        if (SUCCEEDED(candidate->GetProperties(properties.Put())) && properties &&
            IsEqualGUID(properties->guidId, guid)) {
            TraceMessage(3, u"Found connection for adapter: %s, connection: %s\n",
                         TextOr(properties->pszwDeviceName), TextOr(properties->pszwName));
            *connection = std::move(candidate);
            return S_OK;
        }
    }
    TraceMessage(1, u"Unable to find the connection.\n");
    return E_FAIL;
}

}  // namespace

HRESULT CKrlAdapter::ResetConnectionSync(KrlConnResetMethod method) {
    switch (method) {
    case KrlConnResetMethod_ConnectionMgr:
        return ResetThroughConnectionManager();
    case KrlConnResetMethod_ResetInterface:
        return ResetInterface();
    default:
        return E_FAIL;
    }
}

HRESULT CKrlAdapter::ResetThroughConnectionManager() {
    ComPtr<INetConnection> connection;
    if (FAILED(GetConnectionInterface(this, &connection))) {
        TraceMessage(1, u"Unable to find adapter connection.\n");
        return E_FAIL;
    }
    TraceMessage(3, u"Disabling connection\n");
    const HRESULT disabled = connection->Disconnect();
    TraceMessage(3, u"Adapter disable result: %i\n", disabled);
    TraceMessage(3, u"Enabling connection\n");
    // Connect runs whatever Disconnect returned, and its result alone is what the caller gets.
    const HRESULT enabled = connection->Connect();
    TraceMessage(3, u"Adapter enable result: %i\n", enabled);
    // Rebinding comes last, so the new link is started after the connection has been asked to come
    // back.
    RebindLink();
    return enabled;
}

// Replaces the driver link in three steps: take the old one out, stop it, start a new one.
// link_lock_ is held just for the two moves, so code waiting for it is not blocked while links
// stop and start. If no link starts, the empty result is stored and S_OK is still returned; the
// trace tells the two cases apart.
HRESULT CKrlAdapter::RebindLink() {
    // Held to the end so that two rebinds cannot interleave and overwrite each other's new link.
    // It is taken before link_lock_; the opposite order elsewhere could deadlock.
    std::lock_guard rebind(rebind_lock_);
    ComPtr<IImdAdapterLink> old_link;
    {
        std::lock_guard guard(link_lock_);
        old_link = std::move(link_);
    }
    StopLink(std::move(old_link));
    ComPtr<IImdAdapterLink> new_link = StartLink();
    TraceMessage(3, u"Adapter rebind state: %s\n", new_link ? u"success" : u"failure");
    std::lock_guard guard(link_lock_);
    link_ = std::move(new_link);
    return S_OK;
}
