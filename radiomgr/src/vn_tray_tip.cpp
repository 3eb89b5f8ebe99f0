/*
 * Builds the tip text from string resources and the adapter's facts. Missing facts give the fixed
 * disabled text; otherwise one of several forms is filled in, chosen by who controls the adapter,
 * the shell version and a running network test. The helpers load strings, pick the rate's suffix,
 * fill a format and cut the result to a length.
 */
#include "vn_tray_tip.h"

#include "tray_ids.h"

namespace {

constexpr char16_t kPlaceholderSsid[] = u"dummyssiddonotconnect98765432";
constexpr int kShortLimit = 63;
constexpr int kLongLimit = 127;

CString String(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// The suffix of the receive rate: the mode text compared with the language library's mode names.
CString ModeSuffix(const CString& mode) {
    static constexpr std::pair<UINT, UINT> kModes[] = {
        {5300, 2594}, {5299, 2595}, {18, 2412}, {37, 2413}, {19, 2414}, {20, 2415}, {21, 2416},
    };
    for (const auto& [name, suffix] : kModes) {
        const CString text = String(name);
        // A name that fails to load is empty and must not match an empty mode. A mode that matches
        // no name gets no suffix, so the rate stands alone.
        if (!text.IsEmpty() && text == mode) {
            return String(suffix);
        }
    }
    return {};
}

// Puts the values into the format's "%s" in the order given, so each caller's list must follow the
// order in its string resource. At most seven values fit.
CString Format(UINT format_id, std::initializer_list<const CString*> values) {
    // The formats have at most seven "%s"; missing values are empty.
    const CString* v[7] = {};
    size_t i = 0;
    for (const CString* value : values) {
        v[i++] = value;
    }
    static const CString kEmpty;
    for (auto& each : v) {
        each = each != nullptr ? each : &kEmpty;
    }
    CString text;
    // Variable arguments take no class objects, hence the casts to plain string pointers. A format
    // with fewer "%s" ignores the rest.
    text.Format(String(format_id), static_cast<const WCHAR*>(*v[0]),
                static_cast<const WCHAR*>(*v[1]), static_cast<const WCHAR*>(*v[2]),
                static_cast<const WCHAR*>(*v[3]), static_cast<const WCHAR*>(*v[4]),
                static_cast<const WCHAR*>(*v[5]), static_cast<const WCHAR*>(*v[6]));
    return text;
}

CString Cut(const CString& text, int limit) {
    return text.GetLength() > limit ? text.Left(limit) : text;
}

}  // namespace

CString VnComposeTrayTip(const VnTrayTipFacts* facts, uint32_t shell_version) {
    if (facts == nullptr) {
        return String(IDS_TIP_DISABLED);
    }
    CString ssid = facts->ssid;
    // The mode qualifies a rate: without one the line stays empty.
    const CString rate = facts->receive_rate.IsEmpty()
                             ? CString()
                             : facts->receive_rate + ModeSuffix(facts->wireless_mode);
    CString tip = Format(IDS_TIP_FORMAT, {&ssid, &facts->link_status, &facts->signal_strength,
                                          &rate, &facts->adapter_name, &facts->ip_address});
    if (!facts->client_controls) {
        return Cut(tip, kLongLimit);
    }
    const bool old_shell = shell_version < kVnShellVersion5;
    const int limit = old_shell ? kShortLimit : kLongLimit;
    if (old_shell) {
        tip = facts->adapter_name;
    } else {
        // The placeholder name is not shown to the user: anything that begins with it counts as no
        // network name.
        if (ssid.str().starts_with(kPlaceholderSsid)) {
            ssid.Empty();
        }
        CString profile = facts->profile_name;
        const auto compose = [&] {
            return Format(IDS_TIP_PROFILE_FORMAT,
                          {&profile, &ssid, &facts->link_status, &facts->signal_strength, &rate,
                           &facts->adapter_name, &facts->ip_address});
        };
        tip = compose();
        // With limit 127 and a tip of 137, excess is 10: a profile name of 30 is cut to 20, of
        // which a three-character ellipsis takes the last 3, and the new tip has 127. A name no
        // longer than the excess stays whole, and the final cut shortens the tip instead.
        const int excess = tip.GetLength() - limit;
        if (excess > 0 && profile.GetLength() > excess) {
            // The profile name gives up what the tip is too long, its last characters as "...".
            profile = profile.Left(profile.GetLength() - excess);
            const CString ellipsis = String(IDS_TIP_ELLIPSIS);
            if (profile.GetLength() > ellipsis.GetLength()) {
                profile = profile.Left(profile.GetLength() - ellipsis.GetLength()) + ellipsis;
            }
            tip = compose();
        }
    }
    if (ssid.IsEmpty()) {
        ssid = String(IDS_TIP_EMPTY_SSID);
    }
    // A running test replaces whichever tip was composed above.
    if (facts->status_value != 0) {
        const CString test = String(IDS_TIP_NETWORK_TEST);
        tip = Format(IDS_TIP_TEST_FORMAT, {&test, &ssid, &facts->link_status});
    }
    return Cut(tip, limit);
}
