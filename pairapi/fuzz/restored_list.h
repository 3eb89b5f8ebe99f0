// The attribute list a fuzz input restores to, as a client's blob would (RestoreFromBlob); null
// when no list could be made or the input is larger than any list a client hands over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "com/com_ptr.h"
#include "com/variant.h"
#include "krl_attr_codec.h"
#include "krl_attr_list.h"

inline ComPtr<IKrlAttrList> RestoredList(const uint8_t* data, size_t size) {
    ComPtr<IKrlAttrList> list;
    if (size > 0x20000 || FAILED(CreateKrlAttrList(list.Put())))
        return {};
    ComVariant blob;
    BytesToSafeArray(data, size, blob.Ptr());
    list->RestoreFromBlob(blob.Get());
    return list;
}
