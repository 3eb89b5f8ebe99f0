/*
 * Joins the two halves of a service behind one COM object: actions go to the ServiceControl,
 * callbacks to the ServiceEvents. Both halves work on the same control object, and the identifiers
 * are read from its endpoint. Texts are UTF-8 inside and are converted to and from UTF-16 at this
 * boundary.
 */
#include "upnp_service.h"

#include "upnp/variant_arguments.h"
#include "win32/text.h"

namespace upnp {
namespace {

// An empty text gives an empty string and S_OK here, not null and S_FALSE.
HRESULT CopyText(const std::string& text, BSTR* out) {
    if (!out)
        return E_POINTER;
    const std::u16string wide = Utf8ToUtf16(text);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// events_ is built from control_, so control_ has to be declared before it in the class.
Service::Service(ServiceEndpoint endpoint)
    : control_(std::make_shared<ServiceControl>(std::move(endpoint))),
      events_(std::make_shared<ServiceEvents>(control_)) {}

Service::~Service() {
    // The events object is shared and can outlive this service, while AddCallback gave it `this`
    // as a plain pointer. Detaching has to happen here, before the members go.
    events_->Detach();
}

HRESULT Service::QueryStateVariable(BSTR, VARIANT* value) {
    if (!value)
        return E_POINTER;
    VariantInit(value);
    return E_NOTIMPL;
}

HRESULT Service::InvokeAction(BSTR action, VARIANT in, VARIANT* out, VARIANT* result) {
    if (!out || !result)
        return E_POINTER;
    // Both are set up before the first check that can fail, so the caller can clear them after any
    // later error. `result` stays empty even on success; the answers go to `out`.
    VariantInit(out);
    VariantInit(result);
    if (!action || SysStringLen(action) == 0)
        return E_INVALIDARG;
    std::vector<ComVariant> arguments;
    HRESULT read = ReadInArguments(in, &arguments);
    if (FAILED(read))
        return read;
    std::vector<ComVariant> answers;
    // A failed call returns its code unchanged and leaves `out` empty, so no partial answers are
    // passed on.
    HRESULT invoked =
        control_->Invoke(Utf16ToUtf8({action, SysStringLen(action)}), arguments, &answers);
    if (FAILED(invoked))
        return invoked;
    return MakeOutArguments(answers, out);
}

HRESULT Service::get_ServiceTypeIdentifier(BSTR* type) {
    return CopyText(control_->Endpoint().type, type);
}

HRESULT Service::AddCallback(IUnknown* callback) {
    return events_->AddCallback(this, callback);
}

HRESULT Service::RemoveCallback(IUnknown* callback) {
    return events_->RemoveCallback(callback);
}

HRESULT Service::get_Id(BSTR* id) {
    return CopyText(control_->Endpoint().id, id);
}

HRESULT Service::get_LastTransportStatus(LONG* status) {
    if (!status)
        return E_POINTER;
    *status = static_cast<LONG>(control_->LastStatus());
    return S_OK;
}

}  // namespace upnp
