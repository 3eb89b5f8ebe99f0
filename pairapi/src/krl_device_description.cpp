/*
 * Supplies the device description for the registration protocol: a random UUID, a name built from
 * the host name, and fixed defaults that the caller completes for its run.
 */
#include "krl_device_description.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstring>

#include "win32/text.h"

namespace {

constexpr size_t kComputerNameChars = 15;  // a 16-character buffer with its terminator
constexpr size_t kDeviceNameChars = 32;

}  // namespace

void NewDeviceUuid(BYTE uuid[16]) {
    if (getrandom(uuid, 16, 0) != 16) {
        std::memset(uuid, 0, 16);
        return;
    }
    // These two bytes carry the version and variant bits; the rest stays random. For example, A7
    // becomes 47 in byte 6, and F3 becomes B3 in byte 8.
    uuid[6] = static_cast<BYTE>((uuid[6] & 0x0F) | 0x40);
    uuid[8] = static_cast<BYTE>((uuid[8] & 0x3F) | 0x80);
}

std::string LocalDeviceName() {
    char host[256] = {};
    // The last byte is held back and stays zero, so a truncated host name is still terminated.
    gethostname(host, sizeof host - 1);
    std::u16string name = AnsiToUtf16(std::string(host).substr(0, kComputerNameChars));
    name = (name + u" - Kestrelio").substr(0, kDeviceNameChars);
    return Utf16ToAnsi(name);
}

void FillDeviceDefaults(EnrolleeInfo& info, KrlTextHolder& texts, const char* model_name,
                        const BYTE uuid[16]) {
    // The description points into texts, so texts must live as long as info is used.
    info.DeviceName = texts.emplace_back(LocalDeviceName()).c_str();
    info.Manufacturer = "Veltrix Communications";
    info.ModelName = model_name;
    info.ModelNumber = "61470";
    info.SerialNumber = "7731-2046";
    info.PrimaryDeviceCategory = 1;
    info.PrimaryDeviceSubCategory = 1;
    info.ConfigMethods = kKrlConfigMethods;
    info.ConnectionTypeFlags = 1;
    info.AuthenticationTypeFlags = 0x27;
    info.EncryptionTypeFlags = 0x0F;
    info.OSVersion = 0x00800000;
    info.RFBand = 3;
    std::memcpy(info.Uuid, uuid, sizeof info.Uuid);
}
