// Fuzz target: the driver's BSS list as arbitrary bytes, walked with and without the
// Simple Configuration filter, each record turned into its scan entry (information elements,
// nested Simple Configuration list) and shown; the elements of the input are also parsed on
// their own, so that the element parser sees unframed input too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bssid_list_parser.h"
#include "com/bstr.h"
#include "scan_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x40000)
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);  // exactly the input, no slack after it
    for (bool only_wps : {false, true}) {
        CBssidListWalk walk(bytes.data(), bytes.size());
        while (const std::optional<BssRecord> bss = walk.Next(only_wps)) {
            ComPtr<IKrlAttrList> entry = BuildScanEntry(*bss, false);
            ComBstr text;
            if (entry)
                entry->OutputToString(text.Put());
        }
    }
    ParseInformationElements(bytes.data(), bytes.size());
    return 0;
}
