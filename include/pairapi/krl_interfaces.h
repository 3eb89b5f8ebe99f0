// The eighteen interfaces of the type library PAIRAPILib, in type-library order, each with its
// members in order and its interface identifier. Dual interfaces derive from IDispatch; the
// listener interfaces are custom interfaces derived from IUnknown, implemented by clients. Every
// member returns HRESULT; BOOL parameters are VARIANT_BOOL (true is VARIANT_TRUE, -1).
#pragma once

#include "com/bstr.h"
#include "com/dispatch.h"
#include "com/unknown.h"
#include "com/variant.h"
#include "pairapi/krl_enums.h"

// Declares the binary contract through which clients and the setup API call each other. A client
// starts at IKrlApi, lists adapters, turns one IKrlAdapterInfo into an IKrlAdapter, and passes
// that adapter to CreateEngine or CreateSupplicant to get an object that runs the protocol.
// Settings and results travel between these objects as IKrlAttrList, while progress comes back
// through the listener interfaces. Calls go by vtable position, so members must not be reordered,
// inserted or removed; additions belong in a derived interface with its own identifier, as the
// ones ending in 2 do. The forward declarations let IKrlApi use pointers to types defined after
// it.
struct IKrlApiListener;
struct IKrlAdapterInfoEnum;
struct IKrlAdapterInfo;
struct IKrlAdapter;
struct IKrlAdapterListener;
struct IKrlAttrListEnum;
struct IKrlAttrList;
struct IKrlUpnpDevice;
struct IKrlEngine;
struct IKrlEngineListener;
struct IKrlSupplicant;
struct IKrlSupplicantListener;

// The API root (class KrlApi).
struct IKrlApi : IDispatch {
    virtual HRESULT SetTraceLevel(KrlModule Module, KrlTraceLevel traceLevel) = 0;
    virtual HRESULT Initialize() = 0;
    virtual HRESULT GetModuleVersion(KrlModule Module, LONG* pVersion) = 0;
    // The last parameter is spelled privat because private is a C++ keyword.
    virtual HRESULT GetModuleBuildVersion(KrlModule Module, LONG* major, LONG* minor, LONG* build,
                                          LONG* privat) = 0;
    virtual HRESULT SetListener(IKrlApiListener* pListener) = 0;
    // By COM convention an interface pointer handed back through an out parameter carries a
    // reference that the caller must Release; this holds for the other pp parameters here too.
    virtual HRESULT EnumerateAdapters(IKrlAdapterInfoEnum** ppAdapterInfoEnum) = 0;
    virtual HRESULT CreateAdapter(IKrlAdapterInfo* pAdapterInfo, IKrlAdapter** ppAdapter) = 0;
    // The result can only be handed on, since IKrlUpnpDevice adds no members: it goes into
    // CreateEngine or CreateSupplicant.
    virtual HRESULT CreateUpnpDevice(BSTR uniqueDeviceName, VARIANT_BOOL initConnection,
                                     IKrlUpnpDevice** ppUpnpDevice) = 0;
    virtual HRESULT CreateAttrList(IKrlAttrList** ppAttrList) = 0;
    virtual HRESULT CreateEngine(KrlEngineMode mode, IKrlAdapter* pAdapter,
                                 IKrlUpnpDevice* pUpnpDevice, IKrlEngine** ppEngine) = 0;
    // A PIN travels as text, here and in both SetPin members, so leading zeros survive: "00000000"
    // stays eight digits where a number would collapse to 0. The caller frees the returned BSTR.
    virtual HRESULT GeneratePin(BSTR* pPin) = 0;
    virtual HRESULT CreateSupplicant(IKrlAdapter* pAdapter, IKrlUpnpDevice* pUpnpDevice,
                                     KrlSupplicantType supplicantType,
                                     IKrlSupplicant** ppSupplicant) = 0;
    virtual HRESULT SetFeatureValue(KrlFeatureType featureType, LONG value) = 0;
    virtual HRESULT GetFeatureValue(KrlFeatureType featureType, LONG* pValue) = 0;

protected:
    // Protected and non-virtual, here and in the other interfaces: client code cannot delete
    // through an interface pointer and has to use Release. A virtual destructor would also add
    // vtable entries and shift the position of members in derived interfaces.
    ~IKrlApi() = default;
};

// The client's callback for trace lines and adapter arrival and removal.
struct IKrlApiListener : IUnknown {
    // The string belongs to the caller, as with COM input parameters generally, so a listener that
    // keeps the text after returning must copy it.
    virtual HRESULT OnKrlApiTraceMessage(LONG threadID, BSTR message) = 0;
    virtual HRESULT OnKrlApiEvent(KrlApiEvent event, BSTR evtString) = 0;

protected:
    ~IKrlApiListener() = default;
};

struct IKrlAdapterInfoEnum : IDispatch {
    // There is no count at this level; a client that needs the number up front asks for
    // IKrlAdapterInfoEnum2.
    virtual HRESULT GetNext(IKrlAdapterInfo** ppAdapterInfo) = 0;

protected:
    ~IKrlAdapterInfoEnum() = default;
};

// Properties (get).
struct IKrlAdapterInfo : IDispatch {
    virtual HRESULT get_Name(BSTR* pName) = 0;
    virtual HRESULT get_Description(BSTR* pDescription) = 0;
    virtual HRESULT get_SymbolicName(BSTR* pSymbolicName) = 0;
    virtual HRESULT get_DeviceType(KrlDeviceType* pDeviceType) = 0;
    virtual HRESULT get_MacAddress(VARIANT* pMacAddress) = 0;

protected:
    ~IKrlAdapterInfo() = default;
};

struct IKrlAdapter : IDispatch {
    // The cookie written here is what RemoveListener takes, so the client has to keep it for as
    // long as the listener is registered. SetListener on the other objects gives no cookie.
    virtual HRESULT AddListener(IKrlAdapterListener* pListener, LONG* pCookie) = 0;
    virtual HRESULT RemoveListener(LONG cookie) = 0;
    // Because pBuffer is read as well as written, the caller must initialise the VARIANT before
    // the call and clear it afterwards.
    virtual HRESULT GetOID(LONG oid, VARIANT* pBuffer) = 0;  // pBuffer [in,out]
    virtual HRESULT SetOID(LONG oid, VARIANT buffer) = 0;
    // Returns only a status; the networks themselves are fetched separately with GetApScanlist.
    virtual HRESULT RefreshApScanlist() = 0;
    virtual HRESULT GetApScanlist(VARIANT_BOOL bOnlyWpsAps, IKrlAttrListEnum** ppScanlist) = 0;
    virtual HRESULT BlockUpperProtocols() = 0;
    virtual HRESULT UnblockUpperProtocols() = 0;
    // Takes the same list type that the enumerator from GetApScanlist yields, so a scan entry can
    // be passed on without conversion.
    virtual HRESULT Associate(IKrlAttrList* pApScanInfo) = 0;
    virtual HRESULT Disassociate() = 0;
    // Compare the answer with VARIANT_FALSE, not with 1: true arrives as -1, so a test for == 1
    // would fail.
    virtual HRESULT IsAssociated(VARIANT_BOOL* pbAssociated) = 0;
    virtual HRESULT GetAdapterInfo(IKrlAdapterInfo** ppAdapterInfo) = 0;
    virtual HRESULT SetScBroadcastIEs(IKrlAttrList* pSimpleConfigIEs) = 0;
    virtual HRESULT GetCapabilities(IKrlAttrList** ppAdapterCaps) = 0;

protected:
    ~IKrlAdapter() = default;
};

struct IKrlAdapterListener : IUnknown {
    virtual HRESULT OnKrlAdapterEvent(KrlAdapterEvent event) = 0;

protected:
    ~IKrlAdapterListener() = default;
};

struct IKrlAttrListEnum : IDispatch {
    virtual HRESULT GetNext(IKrlAttrList** ppAttrList) = 0;
    virtual HRESULT GetCount(LONG* pCount) = 0;

protected:
    ~IKrlAttrListEnum() = default;
};

struct IKrlAttrList : IDispatch {
    virtual HRESULT GetItem(KrlAttr krlAttribute, VARIANT* pValue) = 0;
    // The VARIANT is passed by value but, as a COM input parameter, stays the caller's to clear.
    // The same goes for SetIndex and RestoreFromBlob.
    virtual HRESULT AddItem(KrlAttr krlAttribute, VARIANT value) = 0;
    virtual HRESULT GetCount(LONG* pCount) = 0;
    virtual HRESULT GetIndex(LONG index, KrlAttr* pKrlAttribute, VARIANT* pValue) = 0;
    virtual HRESULT SetIndex(LONG index, KrlAttr krlAttribute, VARIANT value) = 0;
    // startIndex lets a caller resume a search beyond an earlier hit, which GetItem cannot do
    // because it takes only the attribute. The index found is the kind that GetIndex and SetIndex
    // take.
    virtual HRESULT FindItemIndex(LONG startIndex, KrlAttr krlAttribute, LONG* pIndex) = 0;
    virtual HRESULT OutputToString(BSTR* pString) = 0;
    virtual HRESULT SaveToBlob(VARIANT* pBlob) = 0;
    virtual HRESULT RestoreFromBlob(VARIANT blob) = 0;

protected:
    ~IKrlAttrList() = default;
};

// No members of its own.
struct IKrlUpnpDevice : IDispatch {
protected:
    ~IKrlUpnpDevice() = default;
};

struct IKrlEngine : IDispatch {
    // Start takes no arguments, so the PIN, access point, credentials and device information have
    // to reach the engine through the setters. Results are read with the GetProtocol members or
    // reported to the listener.
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT SetListener(IKrlEngineListener* pListener) = 0;
    virtual HRESULT SetPin(BSTR pin) = 0;
    virtual HRESULT SetAp(IKrlAttrList* pApInfo) = 0;
    virtual HRESULT SetCredentials(IKrlAttrList* pApCredentials) = 0;
    virtual HRESULT GetProtocolAp(IKrlAttrList** ppApInfo) = 0;
    virtual HRESULT GetProtocolCredentials(IKrlAttrList** ppApCredentials) = 0;
    virtual HRESULT GetProtocolUpnpDeviceName(BSTR* pUniqueDeviceName) = 0;
    virtual HRESULT SetDeviceInfo(IKrlAttrList* pDeviceInfo) = 0;
    virtual HRESULT GetProtocolDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) = 0;
    virtual HRESULT SetFeatureValue(KrlEngineFeatureType featureType, LONG value) = 0;
    virtual HRESULT GetFeatureValue(KrlEngineFeatureType featureType, LONG* pValue) = 0;

protected:
    ~IKrlEngine() = default;
};

struct IKrlEngineListener : IUnknown {
    virtual HRESULT OnKrlEngineEvent(KrlEngineEvents event, LONG evtData, BSTR evtString) = 0;

protected:
    ~IKrlEngineListener() = default;
};

struct IKrlSupplicant : IDispatch {
    virtual HRESULT SetListener(IKrlSupplicantListener* pListener) = 0;
    // As with IKrlEngine::Start, the inputs go in through the setters rather than as arguments.
    virtual HRESULT StartProtocol() = 0;
    virtual HRESULT StopProtocol() = 0;
    virtual HRESULT SetPin(BSTR pin) = 0;
    virtual HRESULT GetProtocolCredentials(IKrlAttrList** ppApCredentials) = 0;
    virtual HRESULT SetCredentials(IKrlAttrList* pApCredentials) = 0;
    virtual HRESULT SetAp(IKrlAttrList* pApInfo) = 0;
    virtual HRESULT SetDeviceInfo(IKrlAttrList* pDeviceInfo) = 0;
    virtual HRESULT GetDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) = 0;

protected:
    ~IKrlSupplicant() = default;
};

struct IKrlSupplicantListener : IUnknown {
    virtual HRESULT OnKrlSupplicantEvent(KrlSupplicantEvent event, LONG evtData,
                                         BSTR evtString) = 0;

protected:
    ~IKrlSupplicantListener() = default;
};

struct IKrlAdapter2 : IKrlAdapter {
    // The standard IDispatch fills slots 0 to 6 and the fourteen members of IKrlAdapter fill 7 to
    // 20, so this member is slot 21 and ResetConnection slot 22. A member added to IKrlAdapter
    // would move both.
    virtual HRESULT GetConnectionInfo(IKrlAttrList** ppConnectionInfo) = 0;
    virtual HRESULT ResetConnection(VARIANT_BOOL asynchronous,
                                    KrlConnResetMethod connResetMethod) = 0;

protected:
    ~IKrlAdapter2() = default;
};

struct IKrlEngine2 : IKrlEngine {
    // Feature values are already part of IKrlEngine, so only the message members are new here,
    // whereas IKrlSupplicant2 has to add both pairs.
    virtual HRESULT GetProtocolMsg(KrlMessageType msgType, IKrlAttrList** ppMsg) = 0;
    virtual HRESULT SetMsgOtherAttributes(KrlMessageType msgType, VARIANT_BOOL bEncrypted,
                                          IKrlAttrList* pAttributes) = 0;

protected:
    ~IKrlEngine2() = default;
};

struct IKrlSupplicant2 : IKrlSupplicant {
    // Takes its own enumeration, distinct from those of IKrlApi and IKrlEngine, so feature
    // constants are not interchangeable between the three.
    virtual HRESULT SetFeatureValue(KrlSupplicantFeatureType featureType, LONG value) = 0;
    virtual HRESULT GetFeatureValue(KrlSupplicantFeatureType featureType, LONG* pValue) = 0;
    virtual HRESULT GetProtocolMsg(KrlMessageType msgType, IKrlAttrList** ppMsg) = 0;
    virtual HRESULT SetMsgOtherAttributes(KrlMessageType msgType, VARIANT_BOOL bEncrypted,
                                          IKrlAttrList* pAttributes) = 0;

protected:
    ~IKrlSupplicant2() = default;
};

// Properties (get).
struct IKrlAdapterInfo2 : IKrlAdapterInfo {
    virtual HRESULT get_DriverNdisVersion(LONG* pDriverNdisVersion) = 0;
    virtual HRESULT get_GuidString(BSTR* pGuidString) = 0;

protected:
    ~IKrlAdapterInfo2() = default;
};

struct IKrlAdapterInfoEnum2 : IKrlAdapterInfoEnum {
    virtual HRESULT GetCount(LONG* pCount) = 0;

protected:
    ~IKrlAdapterInfoEnum2() = default;
};

// The second argument repeats the base from the struct's definition, and the two must stay in
// step. Clients already built ask for these exact identifiers, so changing one makes their
// QueryInterface calls fail.
KRL_DECLARE_INTERFACE(IKrlApi, IDispatch, "37E907B6-914D-49A2-9BFD-A4F4028DEAD0");
KRL_DECLARE_INTERFACE(IKrlApiListener, IUnknown, "CD7B0BE9-4EA5-460F-A8C3-170CB7AD5E5A");
KRL_DECLARE_INTERFACE(IKrlAdapterInfoEnum, IDispatch, "0BC245C3-949C-4CB3-9AF1-2406B885FFCC");
KRL_DECLARE_INTERFACE(IKrlAdapterInfo, IDispatch, "5A3FFCFC-1C98-4468-8639-A3BB00158D5C");
KRL_DECLARE_INTERFACE(IKrlAdapter, IDispatch, "E025F2E6-FF7F-41E3-A8C9-B822C26EE0E9");
KRL_DECLARE_INTERFACE(IKrlAdapterListener, IUnknown, "5F5EBE75-44CB-4596-95CB-046F2B7C5341");
KRL_DECLARE_INTERFACE(IKrlAttrListEnum, IDispatch, "573A448F-216A-4A8C-BACC-9554062A0F6E");
KRL_DECLARE_INTERFACE(IKrlAttrList, IDispatch, "0774F712-15E6-432E-8ED8-C3D42E82B8CE");
KRL_DECLARE_INTERFACE(IKrlUpnpDevice, IDispatch, "827FF423-61F1-4BFF-AB75-12B43D413115");
KRL_DECLARE_INTERFACE(IKrlEngine, IDispatch, "7015D89A-2425-436E-8DEE-BB35F91050D8");
KRL_DECLARE_INTERFACE(IKrlEngineListener, IUnknown, "3979FEB6-66DD-4FB7-82F0-FD5FBA81EC46");
KRL_DECLARE_INTERFACE(IKrlSupplicant, IDispatch, "1FA86199-D987-43F0-A085-AA985CF1771A");
KRL_DECLARE_INTERFACE(IKrlSupplicantListener, IUnknown, "EBFE8EAC-CFBB-4C53-9A36-350C53379C7E");
// The extended interfaces have identifiers of their own, so a client holding the base pointer
// obtains them through QueryInterface, not by a cast, and must cope with an object that does not
// support them.
KRL_DECLARE_INTERFACE(IKrlAdapter2, IKrlAdapter, "4A7DFF55-FEF6-42CD-BED3-09053D921407");
KRL_DECLARE_INTERFACE(IKrlEngine2, IKrlEngine, "BCA55D38-B085-4C2F-AD21-470FED5E9569");
KRL_DECLARE_INTERFACE(IKrlSupplicant2, IKrlSupplicant, "007F0BE7-26B3-4B42-812B-0FB8EA679684");
KRL_DECLARE_INTERFACE(IKrlAdapterInfo2, IKrlAdapterInfo, "1E7D5F9D-2CEA-4DCF-A7A7-8A949EBA6C2D");
KRL_DECLARE_INTERFACE(IKrlAdapterInfoEnum2, IKrlAdapterInfoEnum,
                      "B94CE038-DC64-4D3B-9147-038AE48353C8");
