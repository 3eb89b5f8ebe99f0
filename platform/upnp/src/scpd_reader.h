// The service description (SCPD): each action's arguments by name, direction and order, and the
// state variables' data types.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace upnp {

struct ActionArgument {
    std::string name;
    bool in = false;
    std::string type;  // the related state variable's data type
};

struct Scpd {
    std::map<std::string, std::vector<ActionArgument>> actions;
    std::map<std::string, std::string> variable_types;
};

// Null when the document is out of bounds, an action or variable lacks its name, an argument
// lacks a valid direction or names a state variable the table does not have, or a count bound
// (kMaxActions, kMaxArguments, kMaxStateVariables) is exceeded.
std::optional<Scpd> ReadScpd(std::string_view body);

}  // namespace upnp
