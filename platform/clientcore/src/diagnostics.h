// The diagnostics object: the client's, its adapter's and its driver's part in the diagnostic
// channel, and the profiles it may use. The adapter is held by the caller for the object's life;
// the profiles are copied when the object is opened.
#pragma once

#include <string>
#include <vector>

#include "clientcore/clientcore.h"

namespace clientcore {

class DiagnosticProfile final : public WcDiagnosticProfile {
public:
    DiagnosticProfile(std::u16string name, std::u16string ssid)
        : name_(std::move(name)), ssid_(std::move(ssid)) {}
    WcStatus GetName(std::u16string* name) override;
    WcStatus GetSsid(std::u16string* ssid) override;

private:
    const std::u16string name_;
    const std::u16string ssid_;
};

class Diagnostics final : public WcDiagnostics {
public:
    // Unbound when `adapter` is null; `profiles` may be null (no profile).
    Diagnostics(WcAdapter* adapter, WcProfileManager* profiles);

    WcStatus IsClientCapable(int* capable) override;
    WcStatus IsDriverCapable(int* capable) override;
    WcStatus IsAdapterAvailable(int* available) override;
    WcStatus IsAdapterEnabled(int* enabled) override;
    WcStatus IsClientControlled(int* controlled) override;
    WcStatus GetProfileCount(int* count) override;
    WcStatus GetFirstProfile(WcDiagnosticProfile** profile) override;
    WcStatus GetNextProfile(WcDiagnosticProfile** profile) override;
    WcStatus GetProfileAt(int index, WcDiagnosticProfile** profile) override;
    void Release() override;

private:
    static WcStatus Answer(int* out, bool value);
    WcAdapterDriver* Driver() const;

    WcAdapter* const adapter_;
    std::vector<DiagnosticProfile> profiles_;
    size_t next_ = 0;
};

}  // namespace clientcore
