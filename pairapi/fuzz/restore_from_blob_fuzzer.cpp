// Fuzz target: IKrlAttrList::RestoreFromBlob over arbitrary bytes, then the restored list written
// back (SaveToBlob) and shown (OutputToString), so that the reader, the writer and the display
// text all run over what the parser built.
#include <cstddef>
#include <cstdint>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/variant.h"
#include "krl_attr_codec.h"
#include "krl_attr_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x20000)
        return 0;
    ComPtr<IKrlAttrList> list;
    if (FAILED(CreateKrlAttrList(list.Put())))
        return 0;
    ComVariant blob;
    BytesToSafeArray(data, size, blob.Ptr());
    list->RestoreFromBlob(blob.Get());
    ComVariant saved;
    list->SaveToBlob(saved.Ptr());
    ComBstr text;
    list->OutputToString(text.Put());
    return 0;
}
