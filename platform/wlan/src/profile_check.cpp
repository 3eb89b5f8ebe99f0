/*
 * Decides whether a WLAN profile document may be stored, and hands back its name and UTF-8 text if
 * so. CheckProfile tests the raw UTF-16 text, converts and parses it, tests the decoded values
 * again, then goes down from the root to the name, SSID, connection type and security settings.
 * The first check that fails ends the work, so the order of the checks decides which reason code a
 * document with several faults gets. No state is kept between calls.
 */
#include "profile_check.h"

#include <pugixml.hpp>

#include "win32/text.h"
#include "wlan/wlanapi.h"

namespace wlan {

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether every character is one XML 1.0 allows: tab, line feed, carriage return, U+0020 to
// U+D7FF, U+E000 to U+FFFD, and whole surrogate pairs.
bool AllXmlCharacters(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit)) {
            // A high surrogate needs a low one right after it: D83D DE00 passes as one character,
            // D83D at the end of the text does not. A low surrogate met on its own falls into the
            // gap between the two ranges below and is refused there.
            if (i + 1 == text.size() || !IsLowSurrogate(text[i + 1]))
                return false;
            ++i;
            continue;
        }
        const bool allowed = unit == 0x09 || unit == 0x0A || unit == 0x0D ||
                             (unit >= 0x20 && unit < 0xD800) || (unit >= 0xE000 && unit <= 0xFFFD);
        if (!allowed)
            return false;
    }
    return true;
}

// Character references decode after parsing: every text and attribute value is checked again.
bool AllValuesXmlCharacters(const pugi::xml_node& node) {
    // The reference &#1; is plain ASCII in the source and passes the first check, but the parser
    // turns it into U+0001, which only this second pass can see.
    for (pugi::xml_attribute attribute : node.attributes()) {
        if (!AllXmlCharacters(Utf8ToUtf16(attribute.value())))
            return false;
    }
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            if (!AllXmlCharacters(Utf8ToUtf16(child.value())))
                return false;
        } else if (!AllValuesXmlCharacters(child)) {
            return false;
        }
    }
    return true;
}

bool IsHexText(std::string_view text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// pugixml answers a missing child with an empty node whose text is "", so a missing parent, a
// missing element and an empty element all count as having no text.
bool HasText(const pugi::xml_node& parent, const char* name) {
    return parent.child(name).text().as_string()[0] != '\0';
}

DWORD CheckSsid(const pugi::xml_node& ssid) {
    // The view points into the parsed document's memory and is valid only while that document
    // lives.
    const std::string_view hex = ssid.child("hex").text().as_string();
    const std::u16string name = Utf8ToUtf16(ssid.child("name").text().as_string());
    if (hex.empty() && name.empty())
        return WLAN_REASON_CODE_PROFILE_SSID_INVALID;
    // Two digits make one byte, so 64 digits are the 32 bytes an SSID can hold; "4B5" is refused
    // for its odd length. An empty hex is let through here because the name alone is enough.
    if (!hex.empty() && (hex.size() % 2 != 0 || hex.size() > 64 || !IsHexText(hex)))
        return WLAN_REASON_CODE_PROFILE_SSID_INVALID;
    if (name.size() > 32)
        return WLAN_REASON_CODE_PROFILE_SSID_INVALID;
    return WLAN_REASON_CODE_SUCCESS;
}

DWORD CheckSecurity(const pugi::xml_node& msm) {
    const pugi::xml_node security = msm.child("security");
    if (!security)
        return WLAN_REASON_CODE_MSM_SECURITY_MISSING;
    const pugi::xml_node auth = security.child("authEncryption");
    // The values themselves are not judged, only that each is present. Without an authEncryption
    // element all three lookups come back empty, which gives the same reason.
    if (!HasText(auth, "authentication") || !HasText(auth, "encryption") ||
        !HasText(auth, "useOneX"))
        return WLAN_REASON_CODE_SECURITY_MISSING;
    // The key is optional, but one that is present must be complete.
    const pugi::xml_node key = security.child("sharedKey");
    if (key &&
        (!HasText(key, "keyType") || !HasText(key, "protected") || !HasText(key, "keyMaterial")))
        return WLAN_REASON_CODE_SECURITY_MISSING;
    return WLAN_REASON_CODE_SUCCESS;
}

DWORD CheckElements(const pugi::xml_node& profile) {
    const std::string_view name = profile.child("name").text().as_string();
    // The limit counts UTF-8 bytes because the file name is built from them: 120 bytes give 240
    // digits, and with ".xml" and ".new" 248 characters, below the usual limit of 255 for a file
    // name.
    if (name.empty() || name.size() > kMaxProfileNameBytes)
        return WLAN_REASON_CODE_INVALID_PROFILE_NAME;
    if (DWORD reason = CheckSsid(profile.child("SSIDConfig").child("SSID"));
        reason != WLAN_REASON_CODE_SUCCESS)
        return reason;
    const std::string_view type = profile.child("connectionType").text().as_string();
    if (type != "ESS" && type != "IBSS")
        return WLAN_REASON_CODE_INVALID_BSS_TYPE;
    const pugi::xml_node msm = profile.child("MSM");
    if (!msm)
        return WLAN_REASON_CODE_MSM_SECURITY_MISSING;
    return CheckSecurity(msm);
}

// The declaration, when there is one, is of XML 1.0; the one root is WLANProfile of version 1.
DWORD CheckRoot(const pugi::xml_document& document) {
    pugi::xml_node root;
    for (pugi::xml_node child : document.children()) {
        // A declaration without a version attribute reads as "" and is refused too.
        if (child.type() == pugi::node_declaration &&
            std::string_view(child.attribute("version").value()) != "1.0")
            return WLAN_REASON_CODE_PROFILE_NOT_COMPATIBLE;
        if (child.type() == pugi::node_element) {
            // The parser accepts several top-level elements, so a second root has to be caught
            // here.
            if (root)
                return WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA;
            root = child;
        }
    }
    if (!root)
        return WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA;
    // pugixml does not resolve namespaces: the name and xmlns are compared as written, so a root
    // with a prefix is refused.
    if (std::string_view(root.name()) != "WLANProfile" ||
        Utf8ToUtf16(root.attribute("xmlns").value()) != WLAN_PROFILE_NAMESPACE_V1)
        return WLAN_REASON_CODE_PROFILE_NOT_COMPATIBLE;
    return CheckElements(root);
}

}  // namespace

ProfileCheck CheckProfile(std::u16string_view document) {
    if (document.size() > kMaxProfileUnits || !AllXmlCharacters(document))
        return {WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA, {}, {}};
    std::string utf8 = Utf16ToUtf8(document);
    pugi::xml_document parsed;
    // The default options drop the declaration from the tree, and CheckRoot could then not see its
    // version.
    const unsigned options = pugi::parse_default | pugi::parse_declaration;
    // The encoding is fixed because the text was just converted; one named in the declaration has
    // no say. load_buffer parses a copy, so `utf8` stays intact and can be handed out below.
    if (!parsed.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8) ||
        !AllValuesXmlCharacters(parsed))
        return {WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA, {}, {}};
    if (DWORD reason = CheckRoot(parsed); reason != WLAN_REASON_CODE_SUCCESS)
        return {reason, {}, {}};
    // CheckRoot has made sure that there is exactly one root and that it has this name.
    std::u16string name = Utf8ToUtf16(parsed.child("WLANProfile").child("name").text().as_string());
    return {WLAN_REASON_CODE_SUCCESS, std::move(name), std::move(utf8)};
}

}  // namespace wlan
