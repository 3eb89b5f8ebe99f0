// The registered device providers and the on-demand driver library.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "device_io_file.h"
#include "win32/errors.h"

namespace win32 {
namespace {

// Loads the driver library and answers its provider, or null (told on stderr: an installed driver
// that cannot load is a setup fault the caller only sees as a missing device).
DeviceProvider* LoadDriverLibrary() {
    const char* path = std::getenv(kDriverLibraryVariable);
    if (path == nullptr || *path == '\0') {
        path = kDefaultDriverLibrary;
    }
    void* library =
        dlopen(path, RTLD_NOW);  // never closed: its objects live as long as the process
    if (library == nullptr) {
        std::fprintf(stderr, "device I/O: cannot load the driver library: %s\n", dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<DriverEntryFunction>(dlsym(library, kDriverEntrySymbol));
    if (entry == nullptr) {
        std::fprintf(stderr, "device I/O: %s has no %s\n", path, kDriverEntrySymbol);
        return nullptr;
    }
    return entry();
}

class ProviderRegistry {
public:
    void Add(DeviceProvider* provider) {
        std::lock_guard lock(mutex_);
        providers_.push_back(provider);
    }

    void Remove(DeviceProvider* provider) {
        std::lock_guard lock(mutex_);
        std::erase(providers_, provider);
    }

    std::unique_ptr<DeviceFile> Open(DeviceNamespace space, std::u16string_view name,
                                     DWORD& error) {
        std::lock_guard lock(mutex_);
        if (auto file = OpenThroughProviders(space, name, error);
            file || error != ERROR_FILE_NOT_FOUND) {
            return file;
        }
        if (library_tried_ || std::getenv(kDriverConfigVariable) == nullptr) {
            return nullptr;
        }
        library_tried_ = true;
        DeviceProvider* provider = LoadDriverLibrary();
        if (provider == nullptr) {
            return nullptr;
        }
        providers_.push_back(provider);
        error = ERROR_FILE_NOT_FOUND;
        return provider->OpenDevice(space, name, error);
    }

private:
    std::unique_ptr<DeviceFile> OpenThroughProviders(DeviceNamespace space,
                                                     std::u16string_view name, DWORD& error) {
        for (DeviceProvider* provider : providers_) {
            error = ERROR_FILE_NOT_FOUND;
            if (auto file = provider->OpenDevice(space, name, error);
                file || error != ERROR_FILE_NOT_FOUND) {
                return file;
            }
        }
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }

    std::mutex mutex_;  // held while a provider opens, so removal waits for it
    std::vector<DeviceProvider*> providers_;  // guarded by mutex_
    bool library_tried_ = false;              // guarded by mutex_
};

// Never destroyed: handles may be opened while the process exits.
ProviderRegistry& Registry() {
    static auto* registry = new ProviderRegistry;
    return *registry;
}

}  // namespace

void AddDeviceProvider(DeviceProvider* provider) {
    Registry().Add(provider);
}

void RemoveDeviceProvider(DeviceProvider* provider) {
    Registry().Remove(provider);
}

std::unique_ptr<DeviceFile> OpenDeviceFile(DeviceNamespace space, std::u16string_view name,
                                           DWORD& error) {
    return Registry().Open(space, name, error);
}

}  // namespace win32
