// Fuzz target: ValidateCredentialList over an attribute list restored from arbitrary bytes (the
// form a client's list takes), and the first credential taken from a list that passes.
#include <cstddef>
#include <cstdint>

#include "com/com_ptr.h"
#include "com/variant.h"
#include "krl_attr_codec.h"
#include "krl_attr_list.h"
#include "krl_credential_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x20000)
        return 0;
    ComPtr<IKrlAttrList> list;
    if (FAILED(CreateKrlAttrList(list.Put())))
        return 0;
    ComVariant blob;
    BytesToSafeArray(data, size, blob.Ptr());
    list->RestoreFromBlob(blob.Get());
    if (ValidateCredentialList(list.Get())) {
        const char16_t* reason = nullptr;
        FirstCredential(list.Get(), &reason);
    }
    return 0;
}
