/*
 * Bridges the adapter-based store operations to the information-based ones: the adapter is asked
 * for its information, and the store's own method judges what came back.
 */
#include "storebase/store_calls.h"

ComPtr<IKrlAdapterInfo2> AdapterInfo2(IKrlAdapterInfo* info) {
    ComPtr<IKrlAdapterInfo2> info2;
    // A refused QueryInterface leaves info2 null, and that null is the whole answer.
    if (info)
        info->QueryInterface(IidOf<IKrlAdapterInfo2>, info2.PutVoid());
    return info2;
}

void WriteControllingAnswer(BOOL* answer, bool controlling) {
    *answer = controlling ? -1 : 0;
}

HRESULT CreateProfileThroughInfo(IKrlProfileStore2* store, IKrlAdapter* adapter,
                                 IKrlAttrList* credential) {
    if (!adapter || !credential)
        return E_INVALIDARG;
    ComPtr<IKrlAdapterInfo> info;
    // The result is not looked at: without information, CreateProfile2 receives null and decides
    // the outcome.
    adapter->GetAdapterInfo(info.Put());
    return store->CreateProfile2(info.Get(), credential);
}

HRESULT IsControllingThroughInfo(IKrlProfileStore2* store, IKrlAdapter* adapter,
                                 BOOL* controlling) {
    if (!adapter)
        return E_INVALIDARG;
    ComPtr<IKrlAdapterInfo> info;
    adapter->GetAdapterInfo(info.Put());
    return store->IsControllingAdapter2(info.Get(), controlling);
}
