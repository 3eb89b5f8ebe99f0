/*
 * Turns an action call into a SOAP envelope and a device's reply back into texts or an error code,
 * with pugixml for both directions. A reply passes ParseBounded first; then the first element
 * inside Body decides the path, either to Fault and FaultResult or to picking the out-arguments by
 * name. Whatever fits neither path ends in Unreadable, so a caller sees the same result for every
 * malformed reply.
 */
#include "soap_message.h"

#include <charconv>
#include <sstream>

#include "upnp/upnp.h"
#include "xml_reader.h"

namespace upnp {
namespace {

constexpr char kEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr char kEncodingStyle[] = "http://schemas.xmlsoap.org/soap/encoding/";

ActionAnswer Unreadable() {
    ActionAnswer answer;
    answer.result = UPNP_E_ERROR_PROCESSING_RESPONSE;
    return answer;
}

ActionAnswer Fault(const pugi::xml_node& fault) {
    const std::string text = ChildText(Child(Child(fault, "detail"), "UPnPError"), "errorCode");
    int code = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    ActionAnswer answer;
    // The code must be a positive number with nothing after it. Otherwise the fault counts as
    // unreadable and error_code stays 0, the value that means "no fault code".
    if (error != std::errc() || end != text.data() + text.size() || code <= 0)
        return Unreadable();
    answer.error_code = code;
    answer.result = FaultResult(code);
    return answer;
}

}  // namespace

HRESULT FaultResult(int code) {
    switch (code) {
    case 401:
        return UPNP_E_INVALID_ACTION;
    case 402:
        return UPNP_E_INVALID_ARGUMENTS;
    case 403:
        return UPNP_E_OUT_OF_SYNC;
    case 501:
        return UPNP_E_ACTION_REQUEST_FAILED;
    default:
        break;
    }
    // Codes below 600 without a case of their own, such as 404 or 600 - 1, share one result; the
    // number itself survives in ActionAnswer::error_code.
    if (code < 600)
        return UPNP_E_DEVICE_ERROR;
    // Worked out in 64 bits so that a huge code cannot overflow before it is cut to the maximum.
    // Code 612 gives the base plus 12.
    const int64_t specific = static_cast<int64_t>(UPNP_E_ACTION_SPECIFIC_BASE) + (code - 600);
    return specific > UPNP_E_ACTION_SPECIFIC_MAX ? UPNP_E_ACTION_SPECIFIC_MAX
                                                 : static_cast<HRESULT>(specific);
}

std::string BuildActionRequest(std::string_view service_type, std::string_view action,
                               const std::vector<std::pair<std::string, std::string>>& in) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    pugi::xml_node envelope = document.append_child("s:Envelope");
    envelope.append_attribute("xmlns:s") = kEnvelopeNamespace;
    envelope.append_attribute("s:encodingStyle") = kEncodingStyle;
    pugi::xml_node call =
        envelope.append_child("s:Body").append_child(("u:" + std::string(action)).c_str());
    call.append_attribute("xmlns:u") = std::string(service_type).c_str();
    // Texts are stored as they are and escaped by pugixml on saving, so callers must not escape
    // them beforehand. The children keep the order of `in`.
    for (const auto& [name, text] : in)
        call.append_child(name.c_str()).text().set(text.c_str());
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}

ActionAnswer ReadActionAnswer(std::string_view body, std::string_view action,
                              const std::vector<std::string>& out_names) {
    pugi::xml_document document;
    if (!ParseBounded(body, &document))
        return Unreadable();
    pugi::xml_node content = Child(Child(document, "Envelope"), "Body").first_child();
    // Comments or white space may stand before the first element of Body, so other node types are
    // skipped.
    while (content && content.type() != pugi::node_element)
        content = content.next_sibling();
    if (!content)
        return Unreadable();
    if (LocalName(content) == "Fault")
        return Fault(content);
    if (LocalName(content) != std::string(action) + "Response")
        return Unreadable();
    ActionAnswer answer;
    // Looking up by name makes the order of elements in the reply irrelevant and ignores extra
    // ones, while values[i] still belongs to out_names[i].
    for (const std::string& name : out_names) {
        pugi::xml_node value = Child(content, name);
        if (!value)
            return Unreadable();
        answer.values.push_back(Text(value));
    }
    return answer;
}

}  // namespace upnp
