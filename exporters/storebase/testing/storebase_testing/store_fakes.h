// Fakes of what a client hands a profile store: a credential list whose items the test sets, an
// adapter's information with or without IKrlAdapterInfo2, an adapter that hands it out, and a
// listener that records the trace lines. Members the stores do not call answer E_NOTIMPL.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/object_base.h"
#include "com/safearray.h"
#include "com/variant.h"
#include "profstore/krl_profile_store.h"

// Items are keyed by attribute, so setting one again replaces the earlier value, whatever its type
// was.
class CFakeCredential final : public ComObject<CFakeCredential, IKrlAttrList> {
public:
    void SetText(KrlAttr attr, const std::u16string& text) {
        ComVariant value;
        value.Get().vt = VT_BSTR;
        // The explicit length keeps embedded nulls, and an empty text becomes a BSTR of length 0,
        // which is still a present item and not a missing one.
        value.Get().bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        items_[attr] = std::move(value);
    }
    void SetShort(KrlAttr attr, SHORT number) {
        ComVariant value;
        // The type tag decides who accepts the item: CredentialShort takes it, while
        // CredentialText reports it as missing.
        value.Get().vt = VT_I2;
        value.Get().iVal = number;
        items_[attr] = std::move(value);
    }
    // The value as a list restored from TLVs holds it: a byte array.
    void SetBytes(KrlAttr attr, const std::vector<BYTE>& bytes) {
        ComVariant value;
        // Neither CredentialText nor CredentialShort accepts this type, so a test can use it for
        // an item that is present but unreadable to them.
        value.Get().vt = VT_ARRAY | VT_UI1;
        value.Get().parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
        // SafeArrayPutElement takes the address of a LONG index and copies the element. An empty
        // vector skips the loop and leaves an array of no elements.
        for (LONG i = 0; i < static_cast<LONG>(bytes.size()); ++i) {
            BYTE byte = bytes[static_cast<size_t>(i)];
            SafeArrayPutElement(value.Get().parray, &i, &byte);
        }
        items_[attr] = std::move(value);
    }
    int GetItemCalls() const { return get_item_calls_; }

    HRESULT GetItem(KrlAttr krlAttribute, VARIANT* pValue) override {
        // Counted before the lookup, so requests for absent items count too.
        ++get_item_calls_;
        auto item = items_.find(krlAttribute);
        // S_FALSE is a success code: a reader that tested only SUCCEEDED would take the absent
        // item for a present one. pValue is left as it was.
        if (item == items_.end())
            return S_FALSE;
        // VariantCopy clears the destination first, so pValue must be an initialised variant. The
        // copy is deep: the caller can clear it without disturbing the stored item.
        return VariantCopy(pValue, item->second.Ptr());
    }
    HRESULT AddItem(KrlAttr, VARIANT) override { return E_NOTIMPL; }
    HRESULT GetCount(LONG*) override { return E_NOTIMPL; }
    HRESULT GetIndex(LONG, KrlAttr*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT SetIndex(LONG, KrlAttr, VARIANT) override { return E_NOTIMPL; }
    HRESULT FindItemIndex(LONG, KrlAttr, LONG*) override { return E_NOTIMPL; }
    HRESULT OutputToString(BSTR*) override { return E_NOTIMPL; }
    HRESULT SaveToBlob(VARIANT*) override { return E_NOTIMPL; }
    HRESULT RestoreFromBlob(VARIANT) override { return E_NOTIMPL; }

private:
    std::map<KrlAttr, ComVariant> items_;
    int get_item_calls_ = 0;
};

// The members of IKrlAdapterInfo, answering from fixed values.
template <class Derived, class Interface>
class CFakeAdapterInfoBase : public ComObject<Derived, Interface> {
public:
    // A test may change these two fields at any time; each getter call builds a fresh value from
    // what they hold then.
    std::u16string name = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    std::vector<BYTE> mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

    HRESULT get_Name(BSTR* pName) override {
        *pName = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
        return S_OK;
    }
    HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_SymbolicName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_DeviceType(KrlDeviceType*) override { return E_NOTIMPL; }
    HRESULT get_MacAddress(VARIANT* pMacAddress) override {
        // VariantInit does not free earlier contents, unlike the VariantCopy in GetItem, so the
        // caller must pass a variant that owns nothing.
        VariantInit(pMacAddress);
        pMacAddress->vt = VT_ARRAY | VT_UI1;
        // The array is as long as mac: the six default bytes give indexes 0 to 5, and a test that
        // sets another length gets an array of that length.
        pMacAddress->parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(mac.size()));
        for (LONG i = 0; i < static_cast<LONG>(mac.size()); ++i)
            SafeArrayPutElement(pMacAddress->parray, &i, &mac[static_cast<size_t>(i)]);
        return S_OK;
    }
};

// Information without IKrlAdapterInfo2.
class CFakePlainAdapterInfo final
    : public CFakeAdapterInfoBase<CFakePlainAdapterInfo, IKrlAdapterInfo> {};

// Here AdapterInfo2 finds its interface, so a store gets past the argument check and goes on to
// read the GUID text.
class CFakeAdapterInfo final : public CFakeAdapterInfoBase<CFakeAdapterInfo, IKrlAdapterInfo2> {
public:
    // Held apart from name, though both start with the same text: the exporter looks up its
    // interface by this one, so a test can make it unknown or malformed and leave name alone.
    std::u16string guid_string = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

    HRESULT get_DriverNdisVersion(LONG*) override { return E_NOTIMPL; }
    HRESULT get_GuidString(BSTR* pGuidString) override {
        *pGuidString = SysAllocStringLen(guid_string.data(), static_cast<UINT>(guid_string.size()));
        return S_OK;
    }
};

class CFakeAdapter final : public ComObject<CFakeAdapter, IKrlAdapter> {
public:
    // Null information is allowed and makes GetAdapterInfo answer E_FAIL.
    explicit CFakeAdapter(ComPtr<IKrlAdapterInfo> info) : info_(std::move(info)) {}
    int GetAdapterInfoCalls() const { return get_adapter_info_calls_; }

    HRESULT GetAdapterInfo(IKrlAdapterInfo** ppAdapterInfo) override {
        // Failed requests count as well. A count of 0 shows that a store refused its arguments
        // before it turned to the adapter.
        ++get_adapter_info_calls_;
        info_.CopyTo(ppAdapterInfo);
        return info_ ? S_OK : E_FAIL;
    }
    HRESULT AddListener(IKrlAdapterListener*, LONG*) override { return E_NOTIMPL; }
    HRESULT RemoveListener(LONG) override { return E_NOTIMPL; }
    HRESULT GetOID(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT SetOID(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT RefreshApScanlist() override { return E_NOTIMPL; }
    HRESULT GetApScanlist(VARIANT_BOOL, IKrlAttrListEnum**) override { return E_NOTIMPL; }
    HRESULT BlockUpperProtocols() override { return E_NOTIMPL; }
    HRESULT UnblockUpperProtocols() override { return E_NOTIMPL; }
    HRESULT Associate(IKrlAttrList*) override { return E_NOTIMPL; }
    HRESULT Disassociate() override { return E_NOTIMPL; }
    HRESULT IsAssociated(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetScBroadcastIEs(IKrlAttrList*) override { return E_NOTIMPL; }
    HRESULT GetCapabilities(IKrlAttrList**) override { return E_NOTIMPL; }

private:
    ComPtr<IKrlAdapterInfo> info_;
    int get_adapter_info_calls_ = 0;
};

// Keeps the lines in the order of arrival and drops the thread id that comes with each.
class CRecordingStoreListener final
    : public ComObject<CRecordingStoreListener, IKrlProfileStoreListener> {
public:
    HRESULT OnKrlProfileStoreTraceMessage(LONG, BSTR bstrMessage) override {
        // The sender frees the BSTR after the call, so the text is copied here, with its length
        // taken from the BSTR and not from a terminator.
        lines.emplace_back(bstrMessage, SysStringLen(bstrMessage));
        return S_OK;
    }
    // The reference count, for tests of who holds the listener.
    ULONG References() {
        // Release returns the count left after its decrement, so the pair changes nothing and
        // yields the present count. With two holders, AddRef makes it 3 and Release returns 2.
        AddRef();
        return Release();
    }
    // Compares whole lines, so the expected text must include the store's tag, the level word and
    // any line end.
    bool Saw(const std::u16string& line) const {
        for (const std::u16string& seen : lines) {
            if (seen == line)
                return true;
        }
        return false;
    }

    std::vector<std::u16string> lines;
};
