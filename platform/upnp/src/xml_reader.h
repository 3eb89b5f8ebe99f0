// XML of devices read with pugixml within the control point's bounds, and the namespace-blind
// look-ups the readers share (UPnP documents are matched by local element names).
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace upnp {

// False when the text is larger than kMaxBodyBytes, is not well-formed, or nests deeper than
// kMaxXmlDepth or holds more than kMaxXmlNodes nodes.
bool ParseBounded(std::string_view text, pugi::xml_document* document);

// The element's name without its namespace prefix.
std::string_view LocalName(const pugi::xml_node& node);
// The first child element with this local name; an empty node when there is none.
pugi::xml_node Child(const pugi::xml_node& node, std::string_view local_name);
// The text of that child, trimmed of surrounding white space; empty when absent.
std::string ChildText(const pugi::xml_node& node, std::string_view local_name);
// The node's own text, trimmed.
std::string Text(const pugi::xml_node& node);

}  // namespace upnp
