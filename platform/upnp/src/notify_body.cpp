/*
 * Parses a NOTIFY body into name and text pairs, one for each element inside a property element,
 * and refuses the whole body rather than giving part of it.
 */
#include "notify_body.h"

#include "upnp_limits.h"
#include "xml_reader.h"

namespace upnp {

std::optional<PropertyList> ReadPropertySet(std::string_view body) {
    pugi::xml_document document;
    if (!ParseBounded(body, &document))
        return std::nullopt;
    // Without a propertyset the node is null and has no children, so the loop is skipped and the
    // empty list is refused below.
    const pugi::xml_node set = Child(document, "propertyset");
    PropertyList properties;
    for (pugi::xml_node property = set.first_child(); property;
         property = property.next_sibling()) {
        if (property.type() != pugi::node_element || LocalName(property) != "property")
            continue;
        for (pugi::xml_node variable = property.first_child(); variable;
             variable = variable.next_sibling()) {
            if (variable.type() != pugi::node_element)
                continue;
            if (properties.size() == kMaxStateVariables)
                return std::nullopt;
            properties.emplace_back(std::string(LocalName(variable)), Text(variable));
        }
    }
    if (properties.empty())
        return std::nullopt;
    return properties;
}

}  // namespace upnp
