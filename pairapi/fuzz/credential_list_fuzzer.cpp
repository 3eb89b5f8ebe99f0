// Fuzz target: ValidateCredentialList over an attribute list restored from arbitrary bytes (the
// form a client's list takes), and the first credential taken from a list that passes.
#include "krl_credential_list.h"
#include "restored_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ComPtr<IKrlAttrList> list = RestoredList(data, size);
    if (list && ValidateCredentialList(list.Get())) {
        const char16_t* reason = nullptr;
        FirstCredential(list.Get(), &reason);
    }
    return 0;
}
