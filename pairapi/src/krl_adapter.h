// CKrlAdapter, the adapter object behind IKrlAdapter2 (non-creatable class KrlAdapter): the setup
// API's handle on one wireless adapter. It owns one drvlink adapter link and through it queries
// and sets the driver's OIDs, sends the supplicants' EAPOL frames, blocks and reopens the upper
// protocols, announces Simple Configuration elements, scans and associates. It relays the link's
// frames and events to the module's supplicants (IAdapterListener) and the media events to the
// client's listeners (IKrlAdapterListener).
//
// CKrlAdapter is abstract; CKrlAdapterNdis5 (krl_adapter_ndis5.h) is the one concrete class, for
// drivers below NDIS 6. Objects are made by CreateKrlAdapter only. The module's own code reaches
// the object behind an IKrlAdapter pointer with CKrlAdapter::FromInterface.
//
// Threads: client calls come on any thread; the link's callbacks on the link's receive thread and
// on the connection-reset worker. The listener lists are read under the listener lock for reading
// while callbacks run and changed under it for writing, so no listener may add or remove a
// listener from inside a callback. The link pointer is replaced only by a connection reset; every
// user takes its own reference under the link lock first, so a reset never pulls a link from
// under a call.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapter_listener.h"
#include "com/com_ptr.h"
#include "com/object_base.h"
#include "drvlink/imd_main.h"
#include "pairapi/krl_interfaces.h"
#include "runtime/reader_writer_lock.h"

class CConnectionReset;
class CKrlAttrListEnum;

class CKrlAdapter : public ComObject<CKrlAdapter, IKrlAdapter2>, public IImdAdapterLinkListener {
public:
    static constexpr bool kAnswersIdentityQuery = true;

    // The module's adapter object behind `adapter`; null for null or a foreign object. No
    // reference is added.
    static CKrlAdapter* FromInterface(IUnknown* adapter);

    // IKrlAdapter
    HRESULT AddListener(IKrlAdapterListener* pListener, LONG* pCookie) override;
    HRESULT RemoveListener(LONG cookie) override;
    HRESULT GetOID(LONG oid, VARIANT* pBuffer) override;
    HRESULT SetOID(LONG oid, VARIANT buffer) override;
    HRESULT RefreshApScanlist() override;
    HRESULT GetApScanlist(VARIANT_BOOL bOnlyWpsAps, IKrlAttrListEnum** ppScanlist) override;
    HRESULT BlockUpperProtocols() override;
    HRESULT UnblockUpperProtocols() override;
    HRESULT Associate(IKrlAttrList* pApScanInfo) override;
    HRESULT Disassociate() override;
    HRESULT IsAssociated(VARIANT_BOOL* pbAssociated) override;
    HRESULT GetAdapterInfo(IKrlAdapterInfo** ppAdapterInfo) override;
    HRESULT SetScBroadcastIEs(IKrlAttrList* pSimpleConfigIEs) override;
    HRESULT GetCapabilities(IKrlAttrList** ppAdapterCaps) override;
    // IKrlAdapter2
    HRESULT GetConnectionInfo(IKrlAttrList** ppConnectionInfo) override;
    HRESULT ResetConnection(VARIANT_BOOL asynchronous, KrlConnResetMethod connResetMethod) override;

    // Class operations, in this order.
    // Stops the connection-reset worker, reopens the upper protocols, clears routing and the
    // announced elements, stops and drops the link and lets go of the drvlink root and record.
    // The concrete class's destructor calls it first, while its overrides still answer.
    virtual void FinalRelease();
    // OID pass-through. Without a link: KrlError_NotInitialized before a successful
    // initialisation, KrlError_InitializedIncorrectly after it (a link lost in a failed rebind).
    // Otherwise S_OK, E_INVALIDARG, KrlError_BufferTooSmall (GetOid: `length` then holds the
    // length the driver needs) or E_FAIL. `length` is in and out for GetOid.
    virtual HRESULT SetOid(DWORD oid, const void* data, DWORD length);
    virtual HRESULT GetOid(DWORD oid, void* data, DWORD* length);
    // The driver is the maker's (asks the driver on every call).
    virtual bool IsVendorDriver();
    // OID_GEN_MEDIA_CONNECT_STATUS answers "connected".
    virtual bool AdptIsAssociated();
    // ORs the driver's authentication (KrlAuthenticationType), encryption (KrlEncryptionType)
    // and band (KrlRFBand) capability bits into the three values.
    virtual void QueryDriverCapabilities(DWORD* authentication, DWORD* encryption, DWORD* bands);
    // Sets the infrastructure mode, authentication mode, encryption status, BSSID and SSID for
    // an association with the access point of `entry` (a scan entry). S_OK when every OID was
    // set (the association completes later, with the link's media-connect event), else
    // KrlError_Failure.
    virtual HRESULT StartAssociation(DWORD authentication, DWORD encryption, const BYTE* bssid,
                                     const std::u16string& ssid, IKrlAttrList* entry);
    // Points the driver at a BSSID and SSID no network uses and waits up to about two seconds
    // for the medium to go down. Always S_OK.
    virtual HRESULT AdptDisassociate();
    // Asks the driver for a new scan (the maker's scan OID on the maker's driver).
    virtual HRESULT RequestScan();
    // Reads the driver's BSS list and adds one scan entry per accepted BSS to `enumerator`;
    // `onlyWps` keeps only access points that announce Simple Configuration elements, `trace`
    // traces every entry. The driver's failure when the list cannot be read.
    virtual HRESULT FillScanList(bool onlyWps, CKrlAttrListEnum* enumerator, bool trace);
    // Whether the driver may be handed Simple Configuration elements (routing of probe frames).
    virtual bool SupportsWpsIes() = 0;
    // The current SSID as text / the current BSSID (6 bytes); false when the driver refuses.
    virtual bool GetSsid(std::u16string* ssid);
    virtual bool GetBssid(BYTE* bssid);
    // Resets the adapter's interface (the connection-reset method of NDIS 6 drivers).
    virtual HRESULT ResetInterface() = 0;
    // The system is one whose drivers are NDIS 6 (Windows Vista or later).
    virtual bool IsNdis6();

    // Module-internal operations.
    // Takes a reference to `root`, creates and starts the link to the adapter of `info` (one of
    // this module's CKrlAdapterInfo objects) and opens the upper protocols. S_OK, E_FAIL or
    // KrlError_Failure; S_OK at once when already initialised.
    HRESULT Initialize(IImdMain* root, IKrlAdapterInfo* info);
    // Queues one outgoing EAPOL frame (Ethernet header included) on the link; the outcome comes
    // back to the internal listeners as a GavexAdptEvt_SendPacketAck event unless `packetId` is
    // 0. S_OK when queued, else KrlError_Failure. Any thread.
    HRESULT SendLinkPacket(const BYTE* frame, UINT length, UINT packetId);
    // Internal listeners, in registration order, no references. Always S_OK; removing a listener
    // that is not registered does nothing. Never from inside an IAdapterListener call.
    HRESULT AddAdapterListener(IAdapterListener* listener);
    HRESULT RemoveAdapterListener(IAdapterListener* listener);
    // IKrlAdapterListener::OnKrlAdapterEvent on every client listener, in order.
    void FireAdapterEvent(KrlAdapterEvent event);
    // The driver's OID_GEN_SUPPORTED_LIST holds `oid`.
    bool SupportsOid(DWORD oid);
    // The driver's NDIS version, read at initialisation, is below 6.0.
    bool IsNdis5Driver() const;
    // The drvlink record of this adapter (MAC address, names), held for the object's life; no
    // new reference. Null before a successful initialisation.
    IAdapterInfo* AdapterRecord() const;
    // The adapter's own legacy-association flag (IKrlSupplicant2::SetFeatureValue), and whether
    // an association uses the legacy table: the process-wide flag or the adapter's own.
    void SetLegacyAssociate(bool on);
    bool LegacyAssociate() const;
    bool IsLegacyAssociate() const;
    // The connection reset on the caller's thread (KrlConnResetMethod_ConnectionMgr or
    // KrlConnResetMethod_ResetInterface; any other method E_FAIL).
    HRESULT ResetConnectionSync(KrlConnResetMethod method);
    // Replaces the link by a new one to the same adapter (after the connection manager re-enabled
    // it). The routing and announced elements are not set again. Always S_OK; without a working
    // new link the object goes on with none.
    HRESULT RebindLink();

    // IImdAdapterLinkListener (the link's receive thread).
    void OnLinkEapolPacket(const uint8_t* frame, unsigned length) override;
    void OnLinkVendorLogData(const uint8_t* data, unsigned length) override;
    void OnLinkAdapterEvent(int event, const void* data, unsigned length) override;
    void OnLinkTrace(const char16_t* line) override;
    void OnLinkIappPacket(const uint8_t* frame, unsigned length) override;

protected:
    CKrlAdapter();
    ~CKrlAdapter() override;

private:
    struct ClientListener {
        ComPtr<IKrlAdapterListener> listener;
        LONG cookie;
    };

    ComPtr<IImdAdapterLink> Link() const;  // the current link with a reference of its own, or none
    ComPtr<IImdAdapterLink> StartLink();   // a new, initialised link to the record, or none
    void StopLink(ComPtr<IImdAdapterLink> link);
    void ReadDriverFacts();  // vendor driver, setup OID, driver NDIS version
    void RelayToAdapterListeners(int event, const void* data, unsigned length);
    HRESULT ResetThroughConnectionManager();

    ComPtr<IImdMain> root_;
    ComPtr<IKrlAdapterInfo> info_;
    ComPtr<IAdapterInfo> record_;
    std::atomic<bool> initialised_{false};

    mutable std::mutex link_lock_;  // guards link_ (the pointer, not the calls)
    ComPtr<IImdAdapterLink> link_;
    std::mutex rebind_lock_;  // one rebind at a time

    CPReaderWriterLock listener_lock_;  // guards both listener lists
    std::vector<IAdapterListener*> adapter_listeners_;
    std::vector<ClientListener> client_listeners_;

    std::recursive_mutex protocol_lock_;  // guards protocols_open_
    bool protocols_open_ = true;

    bool vendor_driver_ = false;
    bool setup_oid_ = false;

    std::mutex capabilities_lock_;  // guards the capability fields
    bool capabilities_known_ = false;
    DWORD authentication_caps_ = 1;
    DWORD encryption_caps_ = 1;
    DWORD band_caps_ = 0;
    std::atomic<bool> legacy_associate_{false};
    DWORD driver_ndis_version_ = 0;

    std::unique_ptr<CConnectionReset> connection_reset_;
};

// Creates the adapter object for the adapter of `info` (IKrlAdapterInfo2 of this module): E_FAIL
// for a driver of NDIS 6 or later, the initialisation's failure, or S_OK with `adapter` holding
// one reference.
HRESULT CreateKrlAdapter(IImdMain* root, IKrlAdapterInfo* info, IKrlAdapter** adapter);
