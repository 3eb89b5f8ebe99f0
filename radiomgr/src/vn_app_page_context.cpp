/*
 * Answers the pages' requests by forwarding each one to the VnAppConfig that VnGetAppConfig
 * returns at that moment, keeping no state of its own. Requests about the adapter pass Adapter(),
 * which makes a second lookup of the same layer. Without a layer a fallback comes back, mostly
 * null, 0 or FALSE, so a page needs no check of its own before asking. Text answers go through
 * IntoText, which turns the layer's CString into a std::u16string. Profile checks and country
 * names use a VnProfileHelper built for that one call.
 */
#include "vn_app_page_context.h"

#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_client_survey_host.h"
#include "vn_profile_helper.h"
#include "vn_site_survey_dlg.h"
#include "vn_trace.h"

namespace {

// The layer's wrapper into a text out-parameter.
template <typename Call>
BOOL IntoText(std::u16string* out, Call call) {
    VnAppConfig* config = VnGetAppConfig();
    CString text;
    // The null test must stay first, as the call dereferences config. On either failure *out keeps
    // what it held, so a caller that wants empty text on FALSE has to clear it beforehand.
    if (config == nullptr || call(*config, text) == 0) {
        return FALSE;
    }
    *out = text.str();
    return TRUE;
}

}  // namespace

Clientcore* VnAppPageContext::Root() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr ? config->GetRoot() : nullptr;
}
WcProfileManager* VnAppPageContext::ProfileManager() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr ? config->GetProfileManager() : nullptr;
}
WcUtility* VnAppPageContext::Utility() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr ? config->GetUtility() : nullptr;
}
WcAdapter* VnAppPageContext::Adapter() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr ? config->GetAdapter() : nullptr;
}
WcAdapterDriver* VnAppPageContext::Driver() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr ? config->GetDriver() : nullptr;
}
WcAdapterConfig* VnAppPageContext::Config() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr ? config->GetAdapterConfig() : nullptr;
}
WgAdapterMonitor* VnAppPageContext::Monitor() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr ? config->GetMonitor() : nullptr;
}

DWORD VnAppPageContext::GetPolicy(int index) {
    VnAppConfig* config = VnGetAppConfig();
    // A missing layer and a policy whose value is 0 give the same answer, so a page cannot tell
    // them apart.
    return config != nullptr ? static_cast<DWORD>(config->GetPolicy(index)) : 0;
}
DWORD VnAppPageContext::GetVendor() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr ? static_cast<DWORD>(config->GetVendor()) : 0;
}
DWORD VnAppPageContext::GetActiveSuppType() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr ? config->GetActiveSuppType() : 0;
}
DWORD VnAppPageContext::SetDisableOnLAN(DWORD value) {
    VnAppConfig* config = VnGetAppConfig();
    // Without a layer nothing is set and the requested value is handed back, where the getters
    // above would answer 0.
    return config != nullptr ? static_cast<DWORD>(config->SetDisableOnLAN(static_cast<int>(value)))
                             : value;
}

BOOL VnAppPageContext::GetActiveProfileName(std::u16string* name) {
    // Cleared here because IntoText leaves the text alone on failure. GetIPAddress and GetCountry
    // do not clear, so their callers keep the old text when they get FALSE.
    name->clear();
    return IntoText(
        name, [this](VnAppConfig& c, CString& t) { return c.GetActiveProfileName(Adapter(), t); });
}
BOOL VnAppPageContext::GetActiveProfile(WcProfile** profile) {
    *profile = nullptr;
    // The out-pointer is already null at this point, so a FALSE for want of a layer never leaves a
    // stale profile behind.
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->GetActiveProfile(Adapter(), profile) != 0;
}
BOOL VnAppPageContext::SetActiveProfile(WcProfile* profile, int mode) {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->SetActiveProfile(Adapter(), profile, mode) != 0;
}
BOOL VnAppPageContext::ClearCachedCredentials(WcProfile* profile) {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->ClearCachedCredentials(Adapter(), profile) != 0;
}
BOOL VnAppPageContext::GetIPAddress(std::u16string* text) {
    return IntoText(text,
                    [this](VnAppConfig& c, CString& t) { return c.GetIPAddress(Adapter(), t); });
}
BOOL VnAppPageContext::GetCountry(std::u16string* country) {
    return IntoText(country,
                    [this](VnAppConfig& c, CString& t) { return c.GetCountry(Adapter(), t); });
}
BOOL VnAppPageContext::GetRadioState(int32_t* state) {
    VnAppConfig* config = VnGetAppConfig();
    // The layer takes the result by reference, so state must not be null; without a layer it is
    // not written at all. The same holds for the out-parameters of the three methods below.
    return config != nullptr && config->GetRadioState(Adapter(), *state) != 0;
}
BOOL VnAppPageContext::GetAuthAlgorithm(uint32_t* algorithm) {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->GetAuthAlgorithm(Adapter(), *algorithm) != 0;
}
BOOL VnAppPageContext::GetDeviceInfo(WcDeviceInfo* info) {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->GetDeviceInfo(Adapter(), *info) != 0;
}
BOOL VnAppPageContext::SignalStrength(int32_t rssi, uint32_t* level) {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->SignalStrength(Adapter(), rssi, *level) != 0;
}
BOOL VnAppPageContext::GetQosSupport() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->GetQosSupport(Adapter()) != 0;
}
BOOL VnAppPageContext::IsDriverUp() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->IsDriverUp(Adapter()) != 0;
}
int VnAppPageContext::GetActiveProfileIndex() {
    VnAppConfig* config = VnGetAppConfig();
    // With no layer the index is -1, which cannot be mistaken for index 0.
    return config != nullptr ? config->GetActiveProfileIndex(Adapter()) : -1;
}
int VnAppPageContext::IsAdapterNotReady() {
    VnAppConfig* config = VnGetAppConfig();
    // The fallback is 1 and not 0 because the question is a negative one: a missing layer has to
    // count as not ready.
    return config != nullptr ? config->IsAdapterNotReady(Adapter()) : 1;
}
BOOL VnAppPageContext::HasExtendedCapability() {
    VnAppConfig* config = VnGetAppConfig();
    return config != nullptr && config->HasExtendedCapability(Adapter()) != 0;
}

int VnAppPageContext::CheckProfileCompatibility(WcProfile* profile, WcAdapter* adapter) {
    // The helper is a temporary that lasts until the call returns. Either of its two arguments may
    // be null when there is no layer.
    return VnProfileHelper(Utility(), ProfileManager()).CheckProfileCompatibility(profile, adapter);
}
std::u16string VnAppPageContext::GetCountryName(const std::u16string& code) {
    return VnProfileHelper(Utility(), ProfileManager()).GetCountryName(code).str();
}
void VnAppPageContext::TraceLine(const std::u16string& line) {
    // The line is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    VnTraceLine(u"%s", line.c_str());
}

void VnAppPageContext::RunAvailableNetworks(VnNetworkRequest* request) {
    VnClientSurveyHost host(Root(), Adapter());
    VnSiteSurveyDlg dialog(host, nullptr);
    dialog.DoModal();
    request->modify = dialog.ModifyRequested != 0;
    request->modifyProfile = dialog.ModifyProfile;
    request->modifyReason = dialog.ModifyReason;
    request->create = dialog.CreateRequested != 0;
    request->createSsid = dialog.CreateSsid;
    request->createInfrastructure = static_cast<uint32_t>(dialog.CreateInfrastructure);
}
