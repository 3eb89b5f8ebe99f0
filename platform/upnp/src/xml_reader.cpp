/*
 * Parses device XML with pugixml, refuses what exceeds the limits on size, depth and node count,
 * and looks elements up by local name. ParseBounded has to succeed before the look-ups are used on
 * a document. They chain without checks between them, because an absent element is an empty node
 * whose text is empty.
 */
#include "xml_reader.h"

#include <vector>

#include "upnp_limits.h"

namespace upnp {
namespace {

// Walks the tree without recursion; false at the first bound exceeded.
bool WithinBounds(const pugi::xml_document& document) {
    // An explicit stack, so that deep nesting costs heap memory and not call stack.
    std::vector<std::pair<pugi::xml_node, size_t>> pending = {{document, 0}};
    size_t nodes = 0;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        // The document itself counts as one node at depth 0, which puts the root element at depth
        // 1. Text nodes count too.
        if (++nodes > kMaxXmlNodes || depth > kMaxXmlDepth)
            return false;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            pending.emplace_back(child, depth + 1);
    }
    return true;
}

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// The size is tested before any parsing, the depth and node count after it. The document may
// therefore be filled although the answer is false.
bool ParseBounded(std::string_view text, pugi::xml_document* document) {
    if (text.size() > kMaxBodyBytes)
        return false;
    // No DTD or entity expansion beyond the five predefined ones: pugixml never loads external
    // entities.
    const pugi::xml_parse_result parsed =
        document->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    return parsed && WithinBounds(*document);
}

std::string_view LocalName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    // "u:GetDeviceInfoResponse" gives "GetDeviceInfoResponse"; a name without a colon is returned
    // whole. The view points into the node's name and lives no longer than the document.
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view local_name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && LocalName(child) == local_name)
            return child;
    }
    return pugi::xml_node();
}

std::string ChildText(const pugi::xml_node& node, std::string_view local_name) {
    return Text(Child(node, local_name));
}

std::string Text(const pugi::xml_node& node) {
    return Trimmed(node.child_value());
}

}  // namespace upnp
