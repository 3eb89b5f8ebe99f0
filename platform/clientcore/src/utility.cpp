/*
 * Sums up an adapter's abilities in one record and manages the helper objects. GetCapabilities
 * folds the driver's bands, HT and security values into one word of flags, which the IsCapability
 * tests and SupportsProfileSecurity read later without going back to the adapter. Ownership
 * differs: PAC stores stay owned here until released, the fast-roaming groups are a single member
 * lent to callers, and a diagnostics object is not kept here once handed out.
 */
#include "utility.h"

#include <algorithm>

#include "diagnostics.h"

namespace clientcore {
namespace {

// Capability flag bits (offset 0x18 of the record): the bands and 802.11n.
constexpr uint32_t kCapabilityA = 0x1;
constexpr uint32_t kCapabilityB = 0x2;
constexpr uint32_t kCapabilityG = 0x4;
constexpr uint32_t kCapabilityN = 0x8;
constexpr uint32_t kCapabilityPassphrase = 0x10;
// NDIS authentication modes of a passphrase: WPA-PSK and WPA2-PSK.
constexpr uint32_t kPassphraseModes = (1u << 4) | (1u << 7);
constexpr uint32_t kCapabilityRecordVersion = 3;

}  // namespace

WcStatus Utility::GetCapabilities(WcAdapter* adapter, WcCapabilities* capabilities) {
    WcAdapterDriver* driver = nullptr;
    WcDeviceInfo info;
    // The tests run from left to right, so a pointer is checked before it is used. A failure at
    // this point leaves the caller's record untouched.
    if (adapter == nullptr || capabilities == nullptr ||
        adapter->GetAdapterDriver(&driver, 0) != WC_STATUS_SUCCESS || driver == nullptr ||
        driver->GetDeviceInfo(&info) != WC_STATUS_SUCCESS) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *capabilities = WcCapabilities{};
    capabilities->version = kCapabilityRecordVersion;
    capabilities->bands = info.bands;
    capabilities->ht = info.ht;
    capabilities->securityMask = info.securityMask;
    capabilities->mac = info.mac;
    // Bit 0 of the bands stands for 2.4 GHz and bit 1 for 5 GHz, so bands of 3 give B, G and A,
    // flags 0x7.
    if (info.bands & 1u) {
        capabilities->capabilityFlags |= kCapabilityB | kCapabilityG;
    }
    if (info.bands & 2u) {
        capabilities->capabilityFlags |= kCapabilityA;
    }
    if (info.ht != 0) {
        capabilities->capabilityFlags |= kCapabilityN;
    }
    // Either mode is enough. The mask is 0x90: a security mask of 0xDB meets it, one of 0x01 does
    // not.
    if (info.securityMask & kPassphraseModes) {
        capabilities->capabilityFlags |= kCapabilityPassphrase;
    }
    return WC_STATUS_SUCCESS;
}

int Utility::IsCapabilityA(const WcCapabilities& c) {
    return (c.capabilityFlags & kCapabilityA) != 0;
}
int Utility::IsCapabilityB(const WcCapabilities& c) {
    return (c.capabilityFlags & kCapabilityB) != 0;
}
int Utility::IsCapabilityG(const WcCapabilities& c) {
    return (c.capabilityFlags & kCapabilityG) != 0;
}
int Utility::IsCapabilityN(const WcCapabilities& c) {
    return (c.capabilityFlags & kCapabilityN) != 0;
}
// Expects the record's capabilityFlags, not its securityMask: the bits differ, and a mask with
// WPA2-PSK alone, 0x80, would test as unsupported.
int Utility::SupportsProfileSecurity(uint32_t capabilityFlags) {
    return (capabilityFlags & kCapabilityPassphrase) != 0;
}

WcStatus Utility::CreatePacStore(int /*flags*/, WcPacStore** store) {
    if (store == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    // The vector holds pointers, so a store handed out keeps its address when the vector grows.
    pac_stores_.push_back(std::make_unique<PacStore>());
    *store = pac_stores_.back().get();
    return WC_STATUS_SUCCESS;
}

WcStatus Utility::ReleasePacStore(WcPacStore* store) {
    const std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(pac_stores_.begin(), pac_stores_.end(),
                     [&](const auto& candidate) { return candidate.get() == store; });
    if (found == pac_stores_.end()) {
        return WC_STATUS_NOT_FOUND;
    }
    // Destroys the store; the caller's pointer is dead from here on.
    pac_stores_.erase(found);
    return WC_STATUS_SUCCESS;
}

WcStatus Utility::GetFastGroups(WcFastGroups** groups) {
    if (groups == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    fast_groups_.Load();
    *groups = &fast_groups_;
    return WC_STATUS_SUCCESS;
}

WcStatus Utility::SetFastGroups(WcFastGroups* groups) {
    // Only the object lent by GetFastGroups is accepted. Changes were made in it directly, so
    // there is nothing to copy before saving.
    if (groups != &fast_groups_) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    return fast_groups_.Save() ? WC_STATUS_SUCCESS : STORAGE_ERROR_WRITE;
}

WcStatus Utility::CreateDiagnostics(WcDiagnostics** diagnostics) {
    return OpenDiagnostics(nullptr, nullptr, diagnostics);
}

WcStatus Utility::OpenDiagnostics(WcAdapter* adapter, WcProfileManager* profiles,
                                  WcDiagnostics** diagnostics) {
    if (diagnostics == nullptr) {
        return WC_STATUS_INVALID_PARAMETER;
    }
    *diagnostics = new Diagnostics(adapter, profiles);
    return WC_STATUS_SUCCESS;
}

}  // namespace clientcore
