/*
 * Calls a service's actions over SOAP. Invoke gets the SCPD through Description, turns the
 * caller's values into text by the declared argument types, posts the request and turns the
 * answer's texts back into VARIANTs. Arguments are checked before the action is posted.
 * state_lock_ covers the cached SCPD and the last status, and is free during exchanges so that a
 * slow device does not hold up callers who need only those.
 */
#include "service_control.h"

#include "settings.h"
#include "soap_message.h"
#include "upnp/upnp.h"
#include "value_codec.h"

namespace upnp {

HRESULT ServiceControl::Description(std::shared_ptr<const Scpd>* scpd) {
    {
        std::lock_guard<std::mutex> lock(state_lock_);
        if (scpd_) {
            *scpd = scpd_;
            return S_OK;
        }
    }
    HttpRequest request;
    request.url = endpoint_.scpd_url;
    request.timeout = ReadSettings().timeout;
    HttpAnswer answer = Exchange(request);
    if (FAILED(answer.result))
        return answer.result;
    // An answer with a status other than 200 counts as an invalid document. Failures are not
    // cached, so the next call fetches again.
    std::optional<Scpd> read = answer.status == 200 ? ReadScpd(answer.body) : std::nullopt;
    if (!read)
        return UPNP_E_INVALID_DOCUMENT;
    std::lock_guard<std::mutex> lock(state_lock_);
    // Two first callers may both fetch; the one that stores first wins and the other takes that
    // copy, so they share one object.
    if (!scpd_)
        scpd_ = std::make_shared<const Scpd>(std::move(*read));
    *scpd = scpd_;
    return S_OK;
}

HRESULT ServiceControl::Invoke(const std::string& action, const std::vector<ComVariant>& in,
                               std::vector<ComVariant>* out) {
    out->clear();
    std::shared_ptr<const Scpd> scpd;
    HRESULT described = Description(&scpd);
    if (FAILED(described))
        return described;
    auto found = scpd->actions.find(action);
    if (found == scpd->actions.end())
        return UPNP_E_INVALID_ACTION;
    std::vector<std::pair<std::string, std::string>> texts;
    // These point into *scpd, which the local shared_ptr keeps alive to the end of the call.
    std::vector<const ActionArgument*> outs;
    for (const ActionArgument& argument : found->second) {
        if (!argument.in) {
            outs.push_back(&argument);
            continue;
        }
        // texts.size() doubles as the index of the next in-value: for arguments in, out, in and
        // two values, the out is skipped and the third argument takes in[1].
        if (texts.size() == in.size())
            return E_INVALIDARG;
        std::optional<std::string> text = TextFromValue(argument.type, in[texts.size()].Get());
        if (!text)
            return E_INVALIDARG;
        texts.emplace_back(argument.name, std::move(*text));
    }
    if (texts.size() != in.size())
        return E_INVALIDARG;

    HttpRequest request;
    request.method = "POST";
    request.url = endpoint_.control_url;
    request.headers = {"Content-Type: text/xml; charset=\"utf-8\"",
                       "SOAPACTION: \"" + endpoint_.type + "#" + action + "\""};
    request.body = BuildActionRequest(endpoint_.type, action, texts);
    request.timeout = ReadSettings().timeout;
    HttpAnswer answer = Exchange(request);
    {
        std::lock_guard<std::mutex> lock(state_lock_);
        last_status_ = answer.status;
    }
    if (FAILED(answer.result))
        return answer.result;

    std::vector<std::string> names;
    for (const ActionArgument* argument : outs)
        names.push_back(argument->name);
    // A fault is read whatever the status (hostapd sends it with a status of its own choosing
    // and no Content-Type).
    ActionAnswer read = ReadActionAnswer(answer.body, action, names);
    // A fault with an error code keeps its own result whatever the status; without one, a status
    // other than 200 becomes UPNP_E_DEVICE_ERROR.
    if (FAILED(read.result))
        return read.error_code == 0 && answer.status != 200 ? UPNP_E_DEVICE_ERROR : read.result;
    if (answer.status != 200)
        return UPNP_E_DEVICE_ERROR;
    for (size_t i = 0; i < outs.size(); ++i) {
        std::optional<ComVariant> value = ValueFromText(outs[i]->type, read.values[i]);
        if (!value) {
            out->clear();
            return UPNP_E_ERROR_PROCESSING_RESPONSE;
        }
        out->push_back(std::move(*value));
    }
    return S_OK;
}

long ServiceControl::LastStatus() const {
    std::lock_guard<std::mutex> lock(state_lock_);
    return last_status_;
}

}  // namespace upnp
