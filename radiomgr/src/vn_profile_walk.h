// The walk over the client library's stored profiles that the utility's look-ups share.
#pragma once

#include "clientcore/clientcore.h"

// Calls `visit(profile)` for each stored profile from the first while it answers true. The walk
// ends at the first call that does not succeed with a profile (WC_STATUS_NO_MORE_ITEMS after the
// last, or any failure), so a failing store cannot keep it going. Answers whether it could start.
template <class Visit>
bool VnForEachProfile(WcProfileManager* profiles, Visit visit) {
    if (profiles == nullptr) {
        return false;
    }
    WcProfile* profile = nullptr;
    if (profiles->GetFirstProfile(&profile) != WC_STATUS_SUCCESS || profile == nullptr) {
        return false;
    }
    do {
        if (!visit(profile)) {
            return true;
        }
        profile = nullptr;
    } while (profiles->GetNextProfile(&profile) == WC_STATUS_SUCCESS && profile != nullptr);
    return true;
}
