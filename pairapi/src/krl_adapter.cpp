// The adapter object's life, listeners, OID pass-through and the blocking of upper protocols.
#include "krl_adapter.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "connection_reset.h"
#include "krl_adapter_info.h"
#include "krl_adapter_ndis5.h"
#include "krl_attr_codec.h"
#include "legacy_associate_feature.h"
#include "trace_message.h"
#include "vista_or_later.h"

namespace {

constexpr DWORD kOidGenSupportedList = 0x00010101;
constexpr DWORD kOidGenDriverVersion = 0x00010110;
constexpr DWORD kSetupOid = 0xFF240001;
constexpr DWORD kNdis6Version = 0x600;
// SupportsOid starts with room for 100 entries, which is 400 bytes, and stops growing at
// kSupportedListMaxEntries, which is 40000 bytes.
constexpr DWORD kSupportedListEntries = 100;
constexpr DWORD kSupportedListMaxEntries = 10000;
constexpr DWORD kResetStopMilliseconds = 10000;

// Routing masks and issue-event types, as the driver defines them.
constexpr unsigned kRoutingOpen = 0x60;
constexpr unsigned kRoutingBlockedWithIes = 0x77;
// This mask lacks kRoutingIndicateBit, so a block that uses it issues no disconnect event.
constexpr unsigned kRoutingBlocked = 0x60;
constexpr unsigned kRoutingIndicateBit = 0x01;
constexpr int kIssueConnected = 0;
constexpr int kIssueDisconnected = 1;

// Cookies are unique among all adapters of the process and on all threads; 0 is never one.
LONG NextListenerCookie() {
    // The counter wraps from 0xFFFFFFFF to 0, and the loop then draws again, so 0 stays free to
    // mean "no cookie". Values above 0x7FFFFFFF come out as negative LONGs, so a cookie's sign
    // says nothing about its validity.
    static std::atomic<uint32_t> next{1};
    uint32_t cookie = 0;
    while ((cookie = next.fetch_add(1)) == 0) {
    }
    return static_cast<LONG>(cookie);
}

// The little-endian bytes of a numeric VARIANT, for SetOID; none for a type SetOID refuses.
template <class T>
KrlBytes ValueBytes(T value) {
    KrlBytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Turns the VARIANT of SetOID into the exact bytes for the driver, with the length fixed by the
// type: VT_UI2 gives 2 bytes, VT_R8 gives 8. A VARIANT that refers to another VARIANT is followed
// by recursion. nullopt means "refused", which differs from an empty byte vector.
std::optional<KrlBytes> OidBytesOf(const VARIANT& buffer) {
    const bool by_reference = (buffer.vt & VT_BYREF) != 0;
    if (by_reference && buffer.vt == (VT_BYREF | VT_VARIANT)) {
        return buffer.pvarVal ? OidBytesOf(*buffer.pvarVal) : std::nullopt;
    }
    // This one check covers the by-reference cases below, which read through their pointer without
    // testing it again.
    if (by_reference && !buffer.byref)
        return std::nullopt;
    // Only the by-reference bit is masked off, so VT_BYREF | VT_UI4 (0x4013) lands in the VT_UI4
    // case (0x13). The VT_ARRAY bit stays, which sends arrays to the default branch.
    switch (buffer.vt & ~VT_BYREF) {
    case VT_I1:
    case VT_UI1:
        return ValueBytes(by_reference ? *buffer.pbVal : buffer.bVal);
    case VT_I2:
    case VT_UI2:
        return ValueBytes(by_reference ? *buffer.puiVal : buffer.uiVal);
    case VT_I4:
    case VT_UI4:
    // A float travels as its raw 32 bits and is not converted to an integer; VT_R8 does the same
    // with 64 bits.
    case VT_R4:
        return ValueBytes(by_reference ? *buffer.pulVal : buffer.ulVal);
    case VT_I8:
    case VT_R8:
        return ValueBytes(by_reference ? *buffer.pullVal : buffer.ullVal);
    case VT_EMPTY:
    case VT_NULL:
        // An empty or null VARIANT is a valid request that sets the OID with zero bytes of data.
        // By reference it is refused.
        return by_reference ? std::nullopt : std::optional<KrlBytes>(KrlBytes());
    default:
        return std::nullopt;
    }
}

// The HRESULT of a link OID result, with the driver's answer traced.
HRESULT OidResult(ImdResult result, const char16_t* invalid, const char16_t* too_small,
                  const char16_t* generic) {
    switch (result) {
    case ImdResult_Success:
        return S_OK;
    case ImdResult_InvalidParameter:
        TraceMessage(2, invalid);
        return E_INVALIDARG;
    // This result keeps a code of its own because SupportsOid retries with a larger buffer when it
    // sees it.
    case ImdResult_BufferTooSmall:
        TraceMessage(4, too_small);
        return KrlError_BufferTooSmall;
    default:
        TraceMessage(2, generic);
        return E_FAIL;
    }
}

}  // namespace

// ---- Creation and release ----

CKrlAdapter::CKrlAdapter() : connection_reset_(std::make_unique<CConnectionReset>(this)) {}

// The client listeners keep their references until this point, since FinalRelease leaves the list
// alone.
CKrlAdapter::~CKrlAdapter() {
    client_listeners_.clear();
    TraceMessage(4, u"~CKrlAdapter completed\n");
}

CKrlAdapter* CKrlAdapter::FromInterface(IUnknown* adapter) {
    return ImplementationOf<CKrlAdapter, IKrlAdapter2>(adapter);
}

HRESULT CreateKrlAdapter(IImdMain* root, IKrlAdapterInfo* info, IKrlAdapter** adapter) {
    if (!adapter)
        return E_POINTER;
    *adapter = nullptr;
    ComPtr<IKrlAdapterInfo2> info2;
    // A null `info` and one without IKrlAdapterInfo2 end the same way; `adapter` is already null
    // by then.
    if (!info || FAILED(info->QueryInterface(IidOf<IKrlAdapterInfo2>, info2.PutVoid()))) {
        return E_FAIL;
    }
    LONG version = 0;
    const HRESULT read = info2->get_DriverNdisVersion(&version);
    if (FAILED(read))
        return read;
    TraceMessage(4, u"Creating adapter for ndis driver version: %X\n", version);
    // The comparison is unsigned: 0x501 passes and 0x600 is refused, as is a negative LONG, which
    // becomes a very large DWORD.
    if (static_cast<DWORD>(version) >= kNdis6Version)
        return E_FAIL;

    TraceMessage(3, u"Creating CKrlAdapterNdis5 object\n");
    ComPtr<CKrlAdapterNdis5> created = CKrlAdapterNdis5::Create();
    if (!created)
        return E_OUTOFMEMORY;
    // When this fails, `created` holds the only reference taken here and drops the half-built
    // object on return.
    const HRESULT result = created->Initialize(root, info);
    if (FAILED(result))
        return result;
    // The query takes the caller's reference before `created` gives up its own, so the object
    // survives the return.
    return created->QueryInterface(IidOf<IKrlAdapter>, reinterpret_cast<void**>(adapter));
}

// The result tells the failures apart: KrlError_Failure for an `info` that is not this module's
// object or for a link that did not start, E_FAIL for a missing root or record.
HRESULT CKrlAdapter::Initialize(IImdMain* root, IKrlAdapterInfo* info) {
    if (initialised_)
        return S_OK;
    root_ = ComPtr<IImdMain>(root);
    info_ = ComPtr<IKrlAdapterInfo>(info);
    HRESULT result = KrlError_Failure;
    if (CKrlAdapterInfo* impl = CKrlAdapterInfo::FromInterface(info)) {
        record_ = ComPtr<IAdapterInfo>(impl->Record());
        result = E_FAIL;
        if (root_ && record_) {
            result = KrlError_Failure;
            if (ComPtr<IImdAdapterLink> link = StartLink()) {
                {
                    // The lock covers only the change of the pointer. It must be free again before
                    // the calls below, because they reach the link through Link(), which takes the
                    // same non-recursive mutex.
                    std::lock_guard guard(link_lock_);
                    link_ = std::move(link);
                }
                initialised_ = true;
                // protocols_open_ is still true here on a first initialisation, so this call sets
                // the routing mask but issues no connect or disconnect event.
                UnblockUpperProtocols();  // the routing mask is 0x60 from the start
                ReadDriverFacts();
                result = S_OK;
            }
        }
    }
    TraceMessage(3, u"CKrlAdapter:Initialize status: %X\n", result);
    return result;
}

ComPtr<IImdAdapterLink> CKrlAdapter::StartLink() {
    // Adopt takes over the reference that CreateAdapterLink returns, without adding another.
    ComPtr<IImdAdapterLink> link =
        ComPtr<IImdAdapterLink>::Adopt(root_->CreateAdapterLink(record_.Get()));
    if (!link)
        return link;
    link->SetTraceLevel(5, 0);
    // The listener is registered before the link starts, so callbacks can arrive while link_ is
    // still unset; they must not count on Link() returning anything.
    link->RegisterListener(this);
    if (link->Initialize())
        return link;
    // Undoes the registration, so a link that failed to start is not left with this object as its
    // listener.
    link->UnregisterListener(this);
    return nullptr;
}

// Reverses StartLink: the link is shut down first and loses its listener afterwards. Callers move
// their reference in, so it is dropped on return.
void CKrlAdapter::StopLink(ComPtr<IImdAdapterLink> link) {
    if (!link)
        return;
    link->UnInitialize();
    link->UnregisterListener(this);
}

void CKrlAdapter::ReadDriverFacts() {
    vendor_driver_ = IsVendorDriver();
    if (vendor_driver_) {
        // The setup OID is looked up on the maker's driver only; with other drivers setup_oid_
        // stays false.
        setup_oid_ = SupportsOid(kSetupOid);
        TraceMessage(3, u"Driver supports wps oid: %i\n", setup_oid_ ? 1 : 0);
    }
    DWORD version = 0;
    DWORD length = sizeof(version);
    // The result is not checked. If the query fails without writing, the version stays 0 and
    // IsNdis5Driver answers true.
    GetOid(kOidGenDriverVersion, &version, &length);
    driver_ndis_version_ = version;
    TraceMessage(3, u"Driver ndis version: 0x%x\n", version);
}

// The order matters. The reset worker is stopped first because it can use or replace the link.
// Reopening the protocols, clearing the routing and clearing the elements come next, while the
// link is still there to carry them out.
void CKrlAdapter::FinalRelease() {
    connection_reset_->Stop(kResetStopMilliseconds);
    if (initialised_) {
        UnblockUpperProtocols();
        if (ComPtr<IImdAdapterLink> link = Link())
            link->SetImdRouting(0);
        SetScBroadcastIEs(nullptr);  // clears the announced elements
        ComPtr<IImdAdapterLink> link;
        {
            // The link is moved out under the lock and stopped outside it. New calls then find no
            // link, while those that already took a reference keep the object alive, and
            // UnInitialize does not run with link_lock_ held.
            std::lock_guard guard(link_lock_);
            link = std::move(link_);
        }
        StopLink(std::move(link));
        initialised_ = false;
    }
    root_.Reset();
    record_.Reset();
    TraceMessage(4, u"CKrlAdapter FinalRelease completed\n");
}

ComPtr<IImdAdapterLink> CKrlAdapter::Link() const {
    std::lock_guard guard(link_lock_);
    return link_;
}

IAdapterInfo* CKrlAdapter::AdapterRecord() const {
    return record_.Get();
}

bool CKrlAdapter::IsNdis5Driver() const {
    return driver_ndis_version_ < kNdis6Version;
}

// This asks about the system, whereas IsNdis5Driver asks about the driver. Both can be true at
// once, for example with a 0x501 driver on Windows Vista.
bool CKrlAdapter::IsNdis6() {
    return IsVistaOrLater();
}

void CKrlAdapter::SetLegacyAssociate(bool on) {
    legacy_associate_ = on;
}

bool CKrlAdapter::LegacyAssociate() const {
    return legacy_associate_;
}

bool CKrlAdapter::IsLegacyAssociate() const {
    return LegacyAssociateFeature() || legacy_associate_;
}

// ---- Listeners ----

HRESULT CKrlAdapter::AddListener(IKrlAdapterListener* pListener, LONG* pCookie) {
    if (!pListener)
        return E_INVALIDARG;
    if (!pCookie)
        return E_POINTER;
    *pCookie = 0;
    CWriteLockGuard guard(&listener_lock_, INFINITE);
    const LONG cookie = NextListenerCookie();
    client_listeners_.push_back({ComPtr<IKrlAdapterListener>(pListener), cookie});
    *pCookie = cookie;
    return S_OK;
}

HRESULT CKrlAdapter::RemoveListener(LONG cookie) {
    // Locals are destroyed in reverse order, so declaring this before the guard lets the client's
    // Release, which may run client code, happen without listener_lock_.
    ComPtr<IKrlAdapterListener> removed;  // released after the lock
    CWriteLockGuard guard(&listener_lock_, INFINITE);
    for (auto entry = client_listeners_.begin(); entry != client_listeners_.end(); ++entry) {
        if (entry->cookie == cookie) {
            removed = std::move(entry->listener);
            // Erasing invalidates the loop's iterator, so the function must return at once; unique
            // cookies mean there is no second match to look for.
            client_listeners_.erase(entry);
            return S_OK;
        }
    }
    return KrlError_Failure;
}

// The pointer is stored without a reference, so the listener must be removed before it is
// destroyed. One added twice is called twice for each event.
HRESULT CKrlAdapter::AddAdapterListener(IAdapterListener* listener) {
    CWriteLockGuard guard(&listener_lock_, INFINITE);
    adapter_listeners_.push_back(listener);
    return S_OK;
}

HRESULT CKrlAdapter::RemoveAdapterListener(IAdapterListener* listener) {
    CWriteLockGuard guard(&listener_lock_, INFINITE);
    // Only the first match goes, so a listener that was added twice needs two removals.
    const auto found = std::find(adapter_listeners_.begin(), adapter_listeners_.end(), listener);
    if (found != adapter_listeners_.end())
        adapter_listeners_.erase(found);
    return S_OK;
}

void CKrlAdapter::FireAdapterEvent(KrlAdapterEvent event) {
    // The read lock is held for the whole round of calls, so a slow client listener delays anyone
    // who wants to add or remove one.
    CReadLockGuard guard(&listener_lock_, INFINITE);
    for (const ClientListener& entry : client_listeners_)
        entry.listener->OnKrlAdapterEvent(event);
}

// ---- The link's callbacks ----

void CKrlAdapter::OnLinkEapolPacket(const uint8_t* frame, unsigned length) {
    CReadLockGuard guard(&listener_lock_, INFINITE);
    for (IAdapterListener* listener : adapter_listeners_)
        listener->OnPacketReceived(frame, length);
}

void CKrlAdapter::OnLinkVendorLogData(const uint8_t*, unsigned) {}

void CKrlAdapter::RelayToAdapterListeners(int event, const void* data, unsigned length) {
    CReadLockGuard guard(&listener_lock_, INFINITE);
    for (IAdapterListener* listener : adapter_listeners_) {
        listener->OnAdapterEvent(event, data, length);
    }
}

void CKrlAdapter::OnLinkAdapterEvent(int event, const void* data, unsigned length) {
    // The supplicants hear of the event before the clients do. Each round takes and frees the
    // listener lock by itself, so the lists may change between the two.
    RelayToAdapterListeners(event, data, length);
    switch (event) {
    case GavexAdptEvt_MediaConnect:
        FireAdapterEvent(KrlAdptEvt_MediaConnect);
        break;
    case GavexAdptEvt_MediaDisconnect:
        FireAdapterEvent(KrlAdptEvt_MediaDisconnect);
        break;
    case GavexAdptEvt_AdapterUnbound:
        FireAdapterEvent(KrlAdptEvt_AdapterUnbound);
        break;
    default:
        break;  // reset start and end, indications, acknowledgements: supplicants only
    }
}

void CKrlAdapter::OnLinkTrace(const char16_t* line) {
    TraceMessage(0, u"KRIMD: %s", line);
}

void CKrlAdapter::OnLinkIappPacket(const uint8_t*, unsigned) {}

// ---- OIDs and frames ----

HRESULT CKrlAdapter::SetOid(DWORD oid, const void* data, DWORD length) {
    // The local reference keeps this link alive for the whole call even if a reset swaps link_
    // meanwhile, and the driver request runs without link_lock_.
    const ComPtr<IImdAdapterLink> link = Link();
    if (!link)
        return initialised_ ? KrlError_InitializedIncorrectly : KrlError_NotInitialized;
    return OidResult(link->SetOid(oid, data, length),
                     u"CKrlAdapter::SetOid() : Imd->SetOid returned InvalidParameter...\n",
                     u"CKrlAdapter::SetOid() : Imd->SetOid returned BufferTooSmall...\n",
                     u"CKrlAdapter::SetOid() : Imd->SetOid Generic failure...\n");
}

HRESULT CKrlAdapter::GetOid(DWORD oid, void* data, DWORD* length) {
    const ComPtr<IImdAdapterLink> link = Link();
    if (!link)
        return initialised_ ? KrlError_InitializedIncorrectly : KrlError_NotInitialized;
    return OidResult(link->GetOid(oid, data, length),
                     u"CKrlAdapter::GetOid() : Imd->GetOid returned InvalidParameter...\n",
                     u"CKrlAdapter::GetOid() : Imd->GetOid returned BufferTooSmall...\n",
                     u"CKrlAdapter::GetOid() : Imd->GetOid Generic failure...\n");
}

HRESULT CKrlAdapter::SendLinkPacket(const BYTE* frame, UINT length, UINT packetId) {
    const ComPtr<IImdAdapterLink> link = Link();
    // SendPacket answers 0 when it accepted the frame. A missing link gives KrlError_Failure here,
    // not the initialisation codes that SetOid and GetOid use.
    return link && link->SendPacket(frame, length, packetId) == 0 ? S_OK : KrlError_Failure;
}

bool CKrlAdapter::SupportsOid(DWORD oid) {
    std::vector<DWORD> entries(kSupportedListEntries);
    DWORD length = static_cast<DWORD>(entries.size() * sizeof(DWORD));
    HRESULT result = GetOid(kOidGenSupportedList, entries.data(), &length);
    // The list grows to the length the driver reports, but never beyond kSupportedListMaxEntries.
    while (result == KrlError_BufferTooSmall && entries.size() < kSupportedListMaxEntries) {
        // The byte length is rounded up to whole entries: 402 bytes give (402 + 3) / 4 = 101
        // entries.
        entries.resize(std::min<size_t>((size_t{length} + sizeof(DWORD) - 1) / sizeof(DWORD),
                                        kSupportedListMaxEntries));
        length = static_cast<DWORD>(entries.size() * sizeof(DWORD));
        result = GetOid(kOidGenSupportedList, entries.data(), &length);
    }
    if (FAILED(result))
        return false;
    // Only complete entries that the driver filled are searched: a length of 10 bytes counts as 2.
    // The zeroed rest of the buffer is left out, so it cannot match.
    const size_t count = std::min<size_t>(length / sizeof(DWORD), entries.size());
    return std::find(entries.begin(), entries.begin() + count, oid) != entries.begin() + count;
}

HRESULT CKrlAdapter::GetOID(LONG oid, VARIANT* pBuffer) {
    if (!pBuffer)
        return E_INVALIDARG;
    KrlBytes buffer;
    // The incoming array sets the size of the query and its bytes are handed to the driver as
    // input. They must be copied before VariantClear frees the array. If the query then fails, the
    // caller gets back an empty VARIANT.
    SafeArrayToBytes(*pBuffer, &buffer);
    VariantClear(pBuffer);
    DWORD length = static_cast<DWORD>(buffer.size());
    const HRESULT result = GetOid(static_cast<DWORD>(oid), buffer.data(), &length);
    // Only bytes the buffer holds go back: a failed query (the driver may report the length it
    // needs) gives none, a successful one at most the buffer's size.
    if (SUCCEEDED(result))
        BytesToSafeArray(buffer.data(), std::min<size_t>(length, buffer.size()), pBuffer);
    return result;
}

HRESULT CKrlAdapter::SetOID(LONG oid, VARIANT buffer) {
    const std::optional<KrlBytes> bytes = OidBytesOf(buffer);
    if (!bytes) {
        TraceMessage(1, u"SetOid called with unsupported variant: %i", static_cast<int>(buffer.vt));
        return E_FAIL;
    }
    return SetOid(static_cast<DWORD>(oid), bytes->data(), static_cast<DWORD>(bytes->size()));
}

HRESULT CKrlAdapter::GetAdapterInfo(IKrlAdapterInfo** ppAdapterInfo) {
    if (!ppAdapterInfo)
        return E_POINTER;
    info_.CopyTo(ppAdapterInfo);
    return S_OK;
}

// ---- Upper protocols ----

HRESULT CKrlAdapter::BlockUpperProtocols() {
    std::lock_guard guard(protocol_lock_);
    // Blocks are not counted: a second call does nothing, and a single UnblockUpperProtocols
    // reopens after any number of them.
    if (!protocols_open_)
        return S_OK;
    // The state changes even without a link, so the next unblock still counts as a transition.
    protocols_open_ = false;
    unsigned mask = SupportsWpsIes() ? kRoutingBlockedWithIes : kRoutingBlocked;
    // On Windows Vista or later 0x77 becomes 0x76, which also skips the disconnect event below.
    if (IsVistaOrLater())
        mask &= ~kRoutingIndicateBit;
    if (ComPtr<IImdAdapterLink> link = Link()) {
        link->SetImdRouting(mask);
        if (mask & kRoutingIndicateBit)
            link->IssueEvent(kIssueDisconnected, 0, 0);
    }
    TraceMessage(3, u"Closed IMD connection to upper level protocols\n");
    return S_OK;
}

HRESULT CKrlAdapter::UnblockUpperProtocols() {
    std::lock_guard guard(protocol_lock_);
    const ComPtr<IImdAdapterLink> link = Link();
    // The mask is written on every call, but the event below goes out only when the protocols were
    // really closed.
    if (link)
        link->SetImdRouting(kRoutingOpen);
    if (!protocols_open_) {
        protocols_open_ = true;
        // The medium may have gone up or down during the block, so the driver is asked for its
        // present state. Without a link the answer is "disconnected".
        const int issue = AdptIsAssociated() ? kIssueConnected : kIssueDisconnected;
        if (link)
            link->IssueEvent(issue, 0, 0);
    }
    TraceMessage(3, u"Opened IMD connection to upper level protocols\n");
    return S_OK;
}

// ---- Connection reset ----

HRESULT CKrlAdapter::ResetConnection(VARIANT_BOOL asynchronous,
                                     KrlConnResetMethod connResetMethod) {
    KrlConnResetMethod method = connResetMethod;
    // Default is resolved before the check below, so only the two concrete methods reach the
    // worker or ResetConnectionSync.
    if (method == KrlConnResetMethod_Default) {
        method = IsNdis6() ? KrlConnResetMethod_ResetInterface : KrlConnResetMethod_ConnectionMgr;
    }
    if (method != KrlConnResetMethod_ResetInterface && method != KrlConnResetMethod_ConnectionMgr) {
        return E_INVALIDARG;
    }
    // Only VARIANT_TRUE itself (-1) selects the worker; another nonzero value such as 1 runs the
    // reset on the caller's thread.
    if (asynchronous == VARIANT_TRUE)
        return connection_reset_->Start(method);
    return ResetConnectionSync(method);
}
