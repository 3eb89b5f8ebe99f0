/*
 * Keeps the command line's flags for later lookup while the base class still parses them; "-port
 * 5a" first stores "TRUE" under "PORT", then replaces it with "5A".
 */
#include "vn_command_line_info.h"

void VnCommandLineInfo::ParseParam(const WCHAR* param, BOOL flag, BOOL last) {
    CString upper(param != nullptr ? param : u"");
    upper.MakeUpper();
    if (flag) {
        values_[upper.str()] = u"TRUE";
        pending_ = upper.str();
    } else if (!pending_.empty()) {
        values_[pending_] = upper.str();
        pending_.clear();
    }
    CCommandLineInfo::ParseParam(param, flag, last);
}

bool VnCommandLineInfo::Lookup(const CString& flag, CString& value) const {
    const auto found = values_.find(flag.str());
    if (found == values_.end()) {
        return false;
    }
    value = found->second;
    return true;
}
