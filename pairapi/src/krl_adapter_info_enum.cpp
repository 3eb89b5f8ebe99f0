/*
 * Hands out a list of adapter objects one at a time and can sort that list by words in their
 * descriptions. Add fills the vector, PrioritizeAdapters rewrites its order, and GetNext walks it
 * with a cursor that moves forward only. The cursor is a plain index, so adding and sorting belong
 * before the first GetNext; sorting later could repeat or skip objects.
 */
#include "krl_adapter_info_enum.h"

#include <algorithm>
#include <string>

#include "trace_message.h"
#include "win32/exception_result.h"

namespace {

std::u16string Description(IKrlAdapterInfo* info) {
    ComBstr text;
    info->get_Description(text.Put());
    return std::u16string(text.View());
}

// Changes just a to z, so the words searched for must be written in ASCII capitals.
std::u16string UpperCase(std::u16string text) {
    for (char16_t& unit : text) {
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - u'a' + u'A');
    }
    return text;
}

// The maker's adapters first, then others, then the one maker known to be listed after them.
int Priority(IKrlAdapterInfo* info) {
    const std::u16string description = UpperCase(Description(info));
    // The first match wins, so a description holding both words ranks 0.
    if (description.find(u"VELTRIX") != std::u16string::npos)
        return 0;
    if (description.find(u"INTEL") != std::u16string::npos)
        return 2;
    return 1;
}

}  // namespace

HRESULT CKrlAdapterInfoEnum::GetNext(IKrlAdapterInfo** ppAdapterInfo) try {
    if (!ppAdapterInfo)
        return E_POINTER;
    *ppAdapterInfo = nullptr;
    if (cursor_ >= infos_.size())
        return KrlError_NoMoreObjects;
    infos_[cursor_++].CopyTo(ppAdapterInfo);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAdapterInfoEnum::GetCount(LONG* pCount) try {
    if (!pCount)
        return E_POINTER;
    *pCount = static_cast<LONG>(infos_.size());
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

void CKrlAdapterInfoEnum::Add(IKrlAdapterInfo* info) {
    infos_.emplace_back(info);
}

void CKrlAdapterInfoEnum::PrioritizeAdapters() {
    TraceMessage(3, u"Prioritizing the adapter enum order\n");
    if (infos_.size() > 1) {
        struct Ranked {
            int priority;
            ComPtr<IKrlAdapterInfo> info;
        };
        // Ranks are worked out once per object here, which keeps the sort from reading
        // descriptions at each comparison.
        std::vector<Ranked> ranked;
        for (ComPtr<IKrlAdapterInfo>& info : infos_) {
            const int priority = Priority(info.Get());
            ranked.push_back({priority, std::move(info)});
        }
        // Stability keeps ties in the order added: priorities 2, 1, 0, 1 become 0, 1, 1, 2 with
        // the two 1s not swapped.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const Ranked& a, const Ranked& b) { return a.priority < b.priority; });
        for (size_t index = 0; index < ranked.size(); ++index) {
            infos_[index] = std::move(ranked[index].info);
        }
    }
    for (const ComPtr<IKrlAdapterInfo>& info : infos_) {
        TraceMessage(3, u"Enumerated adapter: %s\n", Description(info.Get()).c_str());
    }
}
