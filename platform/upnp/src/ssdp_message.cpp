/*
 * Parses SSDP datagrams line by line over string views and builds the search request.
 * ReadSsdpMessage settles the kind of message from the start line, because that decides which
 * header names the target, then gathers the headers it knows and checks at the end that the
 * required ones came. Only the fields kept in SsdpMessage are copied out of the datagram.
 */
#include "ssdp_message.h"

#include <strings.h>

#include "upnp_limits.h"

namespace upnp {
namespace {

// Header names match in any case. The sizes are compared first, since strncasecmp gets views that
// have no terminating null.
bool SameName(std::string_view left, std::string_view right) {
    return left.size() == right.size() && strncasecmp(left.data(), right.data(), left.size()) == 0;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The next line without its CR LF (a bare LF is accepted); false at the end.
bool NextLine(std::string_view* rest, std::string_view* line) {
    if (rest->empty())
        return false;
    // Without a final LF, find gives npos and the rest of the text is the line, so a last header
    // cut off before its line end is still read.
    size_t end = rest->find('\n');
    *line = rest->substr(0, end);
    rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
    if (!line->empty() && line->back() == '\r')
        line->remove_suffix(1);
    return true;
}

}  // namespace

std::optional<SsdpMessage> ReadSsdpMessage(std::string_view datagram) {
    if (datagram.size() > kMaxDatagramBytes)
        return std::nullopt;
    std::string_view rest = datagram;
    std::string_view line;
    if (!NextLine(&rest, &line))
        return std::nullopt;
    SsdpMessage message;
    // The start line is matched exactly. The first 13 characters end with the space after 200, so
    // any reason phrase passes, but "HTTP/1.1 2000" does not.
    if (line == "NOTIFY * HTTP/1.1")
        message.announcement = true;
    else if (line.substr(0, 13) != "HTTP/1.1 200 " && line != "HTTP/1.1 200")
        return std::nullopt;
    std::string usn;
    size_t headers = 0;
    // A blank line ends the headers and whatever follows is ignored. When a header is repeated,
    // the last one wins.
    while (NextLine(&rest, &line) && !line.empty()) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || line.size() > kMaxHeaderBytes ||
            ++headers > kMaxHeaderCount)
            return std::nullopt;
        const std::string_view name = line.substr(0, colon);
        const std::string value(Trim(line.substr(colon + 1)));
        if (SameName(name, "LOCATION"))
            message.location = value;
        else if (SameName(name, message.announcement ? "NT" : "ST"))
            message.target = value;
        else if (SameName(name, "NTS"))
            message.subtype = value;
        else if (SameName(name, "USN"))
            usn = value;
    }
    if (usn.rfind("uuid:", 0) != 0)
        return std::nullopt;
    // "uuid:abc::urn:x" gives "uuid:abc", and a USN without "::" is kept whole. In "uuid::x" the
    // "::" is found at 4 and leaves just "uuid", which the length check below turns away along
    // with a bare "uuid:".
    message.udn = usn.substr(0, usn.find("::"));
    if (message.udn.size() <= 5 || message.target.empty())
        return std::nullopt;
    // An announcement may lack its LOCATION, as ssdp:byebye does, so location can be empty there.
    if (!message.announcement && message.location.empty())
        return std::nullopt;
    return message;
}

std::string BuildSearch(std::string_view target, int mx) {
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: " +
           std::to_string(mx) + "\r\nST: " + std::string(target) + "\r\n\r\n";
}

}  // namespace upnp
