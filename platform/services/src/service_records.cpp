/*
 * Reads and writes the DWORD values behind the service control manager, with one registry key per
 * service below kServicesKey. Key wraps the open handle, and ManagerAccess, ReadService and
 * WriteServiceState build a new one per call, so nothing is cached and a change in the registry
 * shows at the next call. A missing value falls back to a default, while a missing service key
 * means that there is no such service.
 */
#include "service_records.h"

#include "registry/registry.h"
#include "services/services.h"

namespace services {
namespace {

const std::u16string kServicesKey = u"SYSTEM\\CurrentControlSet\\Services";

// Read rights of a caller without administrator rights.
constexpr DWORD kDefaultManagerAccess = STANDARD_RIGHTS_READ | SC_MANAGER_CONNECT |
                                        SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
constexpr DWORD kDefaultServiceAccess = STANDARD_RIGHTS_READ | SERVICE_QUERY_CONFIG |
                                        SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                                        SERVICE_INTERROGATE;

// Closes a key on every path.
class Key {
public:
    explicit Key(const std::u16string& path) {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_SET_VALUE,
                          &handle_) != ERROR_SUCCESS) {
            handle_ = nullptr;
        }
    }
    ~Key() {
        if (handle_ != nullptr) {
            RegCloseKey(handle_);
        }
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }
    // A value counts only as a REG_DWORD of four bytes. Text, an eight-byte number or a key that
    // did not open gives the fallback instead.
    DWORD Dword(const char16_t* name, DWORD fallback) const {
        DWORD value = 0;
        DWORD type = 0;
        DWORD size = sizeof value;
        if (handle_ == nullptr ||
            RegQueryValueExW(handle_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof value) {
            return fallback;
        }
        return value;
    }
    bool SetDword(const char16_t* name, DWORD value) const {
        return RegSetValueExW(handle_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof value) == ERROR_SUCCESS;
    }

private:
    HKEY handle_ = nullptr;
};

std::u16string ServiceKey(const std::u16string& name) {
    return kServicesKey + u"\\" + name;
}

}  // namespace

DWORD ManagerAccess() {
    // The temporary Key lives to the end of the full expression, so the handle closes after the
    // value is read.
    return Key(kServicesKey).Dword(u"KrlManagerAccess", kDefaultManagerAccess);
}

std::optional<ServiceRecord> ReadService(const std::u16string& name) {
    const Key key(ServiceKey(name));
    if (!key.IsOpen()) {
        return std::nullopt;
    }
    return ServiceRecord{key.Dword(u"KrlState", SERVICE_STOPPED),
                         key.Dword(u"KrlAccess", kDefaultServiceAccess)};
}

bool WriteServiceState(const std::u16string& name, DWORD state) {
    const Key key(ServiceKey(name));
    // Opening never creates the key, so writing a state cannot install a service.
    return key.IsOpen() && key.SetDword(u"KrlState", state);
}

}  // namespace services
