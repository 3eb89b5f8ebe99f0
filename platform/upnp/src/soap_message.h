// SOAP control messages: the request envelope of an action and the reading of the answer (the
// out-arguments' texts by name, or the UPnP error code of a fault).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "com/hresult.h"

namespace upnp {

// The envelope for `action` of a service of `service_type` with the in-arguments (name, text)
// in order.
std::string BuildActionRequest(std::string_view service_type, std::string_view action,
                               const std::vector<std::pair<std::string, std::string>>& in);

struct ActionAnswer {
    HRESULT result = S_OK;            // a failure for a fault or an unreadable answer
    int error_code = 0;               // the fault's UPnP error code, 0 without one
    std::vector<std::string> values;  // the out-arguments' texts, in the order asked
};

// Reads the answer to `action`; `out_names` are the out-arguments in the SCPD's order. A
// `<action>Response` lacking one of them, or any other unreadable body, answers
// UPNP_E_ERROR_PROCESSING_RESPONSE; a fault answers FaultResult(code).
ActionAnswer ReadActionAnswer(std::string_view body, std::string_view action,
                              const std::vector<std::string>& out_names);

// The HRESULT that carries a UPnP error code: 401 UPNP_E_INVALID_ACTION, 402
// UPNP_E_INVALID_ARGUMENTS, 403 UPNP_E_OUT_OF_SYNC, 501 UPNP_E_ACTION_REQUEST_FAILED, 600 and up
// UPNP_E_ACTION_SPECIFIC_BASE + (code - 600) up to UPNP_E_ACTION_SPECIFIC_MAX, others
// UPNP_E_DEVICE_ERROR.
HRESULT FaultResult(int code);

}  // namespace upnp
