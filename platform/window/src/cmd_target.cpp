// Message-map dispatch.
#include "window/cmenu.h"
#include "window/cwnd.h"

// Finds a message's handler by following the target's message maps along their base links, taking
// the first entry that Matches accepts and storing its result for the caller. Entries of a nearer
// map therefore win over those of its bases. The map defined here has neither base nor entries, so
// it ends the walk.
const KrlMessageMap* CCmdTarget::GetThisMessageMap() {
    static const KrlMessageMap map{nullptr, {}};
    return &map;
}

namespace {

bool Matches(const KrlMessageMapEntry& entry, UINT message, WPARAM wparam, LPARAM lparam) {
    // A registered number is read through the pointer at every dispatch; while it is 0 the entry
    // matches nothing, not even WM_NULL.
    UINT wanted = entry.registered != nullptr ? *entry.registered : entry.message;
    if (wanted != message || wanted == 0) {
        return false;
    }
    if (message == WM_COMMAND) {
        UINT id = LOWORD(wparam);
        UINT code = HIWORD(wparam);
        // An any_code entry takes codes 0 and 1 only, so a click passes but EN_CHANGE (0x0300)
        // from the same id does not.
        bool code_fits = entry.any_code ? code <= 1 : code == entry.code;
        return code_fits && id >= entry.first_id && id <= entry.last_id;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        return header != nullptr && header->code == entry.code &&
               header->idFrom >= entry.first_id && header->idFrom <= entry.last_id;
    }
    return true;
}

}  // namespace

bool CCmdTarget::DispatchToMap(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    for (const KrlMessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (const KrlMessageMapEntry& entry : map->entries) {
            if (Matches(entry, message, wparam, lparam)) {
                *result = entry.call(this, wparam, lparam);
                return true;
            }
        }
    }
    return false;
}

KrlMessageMapEntry krlmap::InitMenuEntry(std::function<void(CCmdTarget*, CMenu*)> call) {
    return Entry(WM_INITMENU, [call](CCmdTarget* target, WPARAM wparam, LPARAM) -> LRESULT {
        call(target, CMenu::FromHandle(reinterpret_cast<HMENU>(wparam)));
        return 0;
    });
}
