// Fuzz target: IKrlAttrList::RestoreFromBlob over arbitrary bytes, then the restored list written
// back (SaveToBlob) and shown (OutputToString), so that the reader, the writer and the display
// text all run over what the parser built.
#include "com/bstr.h"
#include "restored_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ComPtr<IKrlAttrList> list = RestoredList(data, size);
    if (!list)
        return 0;
    ComVariant saved;
    list->SaveToBlob(saved.Ptr());
    ComBstr text;
    list->OutputToString(text.Put());
    return 0;
}
