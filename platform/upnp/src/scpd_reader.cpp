/*
 * Turns a service description into lookup tables: variable name to data type, and action name to
 * its arguments in document order. ReadScpd runs ReadVariables and then ReadAction for each
 * action, both built on EachElement, which skips other elements and enforces the count bounds. One
 * refused element fails the whole document, so the caller never sees a partly filled Scpd.
 */
#include "scpd_reader.h"

#include "upnp_limits.h"
#include "xml_reader.h"

namespace upnp {
namespace {

// Calls `read` for each child element of `list` named `name`; false when it refuses one or
// there are more than `most`.
template <class Read>
bool EachElement(const pugi::xml_node& list, std::string_view name, size_t most, Read read) {
    // A null `list` has no children and gives true, which is how an action without an argumentList
    // passes. With `most` at 2, a third match fails before `read` sees it.
    size_t count = 0;
    for (pugi::xml_node node = list.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || LocalName(node) != name)
            continue;
        if (++count > most || !read(node))
            return false;
    }
    return true;
}

bool ReadVariables(const pugi::xml_node& table, Scpd* scpd) {
    return EachElement(table, "stateVariable", kMaxStateVariables, [&](pugi::xml_node node) {
        std::string name = ChildText(node, "name");
        std::string type = ChildText(node, "dataType");
        if (name.empty() || type.empty())
            return false;
        // A repeated variable name keeps the last type.
        scpd->variable_types[name] = type;
        return true;
    });
}

bool ReadAction(const pugi::xml_node& node, Scpd* scpd) {
    std::string name = ChildText(node, "name");
    if (name.empty())
        return false;
    std::vector<ActionArgument> arguments;
    const bool read = EachElement(
        Child(node, "argumentList"), "argument", kMaxArguments, [&](pugi::xml_node argument) {
            ActionArgument entry;
            entry.name = ChildText(argument, "name");
            const std::string direction = ChildText(argument, "direction");
            auto type = scpd->variable_types.find(ChildText(argument, "relatedStateVariable"));
            if (entry.name.empty() || (direction != "in" && direction != "out") ||
                type == scpd->variable_types.end())
                return false;
            entry.in = direction == "in";
            entry.type = type->second;
            arguments.push_back(std::move(entry));
            return true;
        });
    if (!read)
        return false;
    // Stored only after every argument was accepted; a repeated action name replaces the earlier
    // arguments.
    scpd->actions[name] = std::move(arguments);
    return true;
}

}  // namespace

std::optional<Scpd> ReadScpd(std::string_view body) {
    pugi::xml_document document;
    if (!ParseBounded(body, &document))
        return std::nullopt;
    const pugi::xml_node root = Child(document, "scpd");
    if (!root)
        return std::nullopt;
    Scpd scpd;
    // The table first: arguments take their types from it.
    if (!ReadVariables(Child(root, "serviceStateTable"), &scpd) ||
        !EachElement(Child(root, "actionList"), "action", kMaxActions,
                     [&](pugi::xml_node node) { return ReadAction(node, &scpd); }))
        return std::nullopt;
    return scpd;
}

}  // namespace upnp
