// The body of a GENA NOTIFY: the evented state variables' names and texts, in document order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace upnp {

using PropertyList = std::vector<std::pair<std::string, std::string>>;

// Null when the body is out of bounds or not a propertyset; an empty property list otherwise
// refused too (a NOTIFY changes at least one variable).
std::optional<PropertyList> ReadPropertySet(std::string_view body);

}  // namespace upnp
