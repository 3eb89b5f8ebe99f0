/*
 * Presents lists of devices and services as COM collections with a count, a lookup by name and an
 * enumerator. Both collections forward to the same templates and differ only in the interface and
 * in the getter that supplies the key. The enumerator works on its own list of IDispatch pointers
 * and a position, next_, which its methods keep between 0 and the size of the list.
 */
#include "upnp/upnp_collections.h"

#include <algorithm>

namespace upnp {
namespace {

template <class Interface>
std::vector<ComPtr<IDispatch>> AsDispatch(const std::vector<ComPtr<Interface>>& items) {
    std::vector<ComPtr<IDispatch>> list;
    list.reserve(items.size());
    for (const ComPtr<Interface>& item : items)
        list.emplace_back(item.Get());
    return list;
}

template <class Interface>
HRESULT NewEnum(const std::vector<ComPtr<Interface>>& items, LPUNKNOWN* enumerator) {
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    // The enumerator gets a list of its own, so it does not depend on the collection's vector once
    // made. Detach below passes the one reference on to the caller.
    ComPtr<VariantEnumerator> made = VariantEnumerator::Create(AsDispatch(items));
    if (!made)
        return E_OUTOFMEMORY;
    *enumerator = static_cast<IEnumVARIANT*>(made.Detach());
    return S_OK;
}

HRESULT Count(size_t size, LONG* count) {
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(size);
    return S_OK;
}

// The element whose name (read by `name_of`) equals `wanted`.
template <class Interface, class NameOf>
HRESULT Find(const std::vector<ComPtr<Interface>>& items, BSTR wanted, NameOf name_of,
             Interface** found) {
    if (!found)
        return E_POINTER;
    *found = nullptr;
    // A null `wanted` has length 0 and acts as an empty key. The length comes from the BSTR, so
    // the text is not cut at an embedded null.
    const std::u16string_view key(wanted ? wanted : u"", SysStringLen(wanted));
    for (const ComPtr<Interface>& item : items) {
        ComBstr name;
        // The comparison is exact, including case, and the first match wins. An item whose getter
        // fails is passed over without ending the lookup.
        if (SUCCEEDED((item.Get()->*name_of)(name.Put())) && name.View() == key) {
            item.CopyTo(found);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

}  // namespace

HRESULT VariantEnumerator::Next(ULONG count, VARIANT* elements, ULONG* fetched) {
    // The caller may omit `fetched` only when asking for one element, since the result code then
    // tells whether it came.
    if (!elements || (!fetched && count != 1))
        return E_POINTER;
    ULONG given = 0;
    for (; given < count && next_ < items_.size(); ++given, ++next_) {
        // The elements are treated as raw memory: old contents are overwritten, not released. Each
        // one filled holds a reference that the caller gives back with VariantClear.
        VariantInit(&elements[given]);
        elements[given].vt = VT_DISPATCH;
        elements[given].pdispVal = items_[next_].Get();
        elements[given].pdispVal->AddRef();
    }
    if (fetched)
        *fetched = given;
    // With three items and next_ at 2, asking for two fills one element, sets `fetched` to 1 and
    // answers S_FALSE; the second element is not touched.
    return given == count ? S_OK : S_FALSE;
}

HRESULT VariantEnumerator::Skip(ULONG count) {
    // next_ never passes the size, so this cannot wrap. With two items left, Skip(4) stops at the
    // end and answers S_FALSE.
    const size_t left = items_.size() - next_;
    next_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
}

HRESULT VariantEnumerator::Reset() {
    next_ = 0;
    return S_OK;
}

HRESULT VariantEnumerator::Clone(IEnumVARIANT** copy) {
    if (!copy)
        return E_POINTER;
    ComPtr<VariantEnumerator> made = VariantEnumerator::Create(items_);
    if (!made)
        return E_OUTOFMEMORY;
    // The copy goes on from the same position, and from then on the two advance separately.
    made->next_ = next_;
    *copy = made.Detach();
    return S_OK;
}

HRESULT DeviceCollection::get_Count(LONG* count) {
    return Count(devices_.size(), count);
}

HRESULT DeviceCollection::get__NewEnum(LPUNKNOWN* enumerator) {
    return NewEnum(devices_, enumerator);
}

HRESULT DeviceCollection::get_Item(BSTR udn, IUPnPDevice** device) {
    return Find(devices_, udn, &IUPnPDevice::get_UniqueDeviceName, device);
}

HRESULT ServiceCollection::get_Count(LONG* count) {
    return Count(services_.size(), count);
}

HRESULT ServiceCollection::get__NewEnum(LPUNKNOWN* enumerator) {
    return NewEnum(services_, enumerator);
}

HRESULT ServiceCollection::get_Item(BSTR id, IUPnPService** service) {
    return Find(services_, id, &IUPnPService::get_Id, service);
}

}  // namespace upnp
