// The facts of a profile record the sheet's menus and checks read, named for this record's layout:
// the credential flags hold the single-sign-on byte first and the manual-login byte second.
#pragma once

#include "clientcore/clientcore.h"

inline uint8_t& VnSingleSignOn(WcProfileData& data) {
    return data.credentials.flags[0];
}
inline uint8_t VnManualLoginAllowed(const WcProfileData& data) {
    return data.credentials.flags[1];
}
