/*
 * Records trace output as text and builds device records for the tests. A traced line is formatted
 * from UTF-16, converted to UTF-8 and stored behind its level, and the lookups then work on those
 * stored strings. Lines above the tracer's level are dropped before formatting, so they never
 * reach the lookups.
 */
#include "test_support.h"

#include "win32/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

std::string Narrow(const std::u16string& text) {
    return Utf16ToUtf8(text);
}

void CRecordingTracer::Trace(int level, const WCHAR* format, ...) {
    if (level > level_) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::u16string text = FormatWideV(format, args);
    va_end(args);
    lines_.push_back(std::to_string(level) + ": " + Narrow(text));
}

bool CRecordingTracer::Has(const std::string& line) const {
    for (const std::string& l : lines_) {
        // The whole entry must match, including the "1: " level prefix and any trailing newline
        // the format carried.
        if (l == line) {
            return true;
        }
    }
    return false;
}

std::string CRecordingTracer::All() const {
    std::string all;
    for (const std::string& l : lines_) {
        all += l + "\n";
    }
    return all;
}

ScDeviceInfo MakeDevice(const std::string& password, BYTE macLastByte) {
    ScDeviceInfo device;
    const BYTE mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, macLastByte};
    std::memcpy(device.MacAddress, mac, sizeof mac);
    for (BYTE i = 0; i < sizeof device.Uuid; ++i) {
        // The cast wraps the sum at 256: from 0xFE the bytes run FE, FF, 00. Different last bytes
        // thus give devices with different addresses and UUIDs.
        device.Uuid[i] = static_cast<BYTE>(macLastByte + i);
    }
    device.Manufacturer = "Veltrix";
    device.ModelName = "Kestrel";
    device.ModelNumber = "KR-1";
    device.SerialNumber = "0001";
    device.DeviceName = "Kestrel adapter";
    device.DevicePassword.assign(password.begin(), password.end());
    device.AuthenticationTypeFlags = 0x23;
    device.EncryptionTypeFlags = 0x0F;
    device.ConnectionTypeFlags = 0x01;
    device.ConfigMethods = 0x0084;
    device.RFBand = 0x01;
    device.OSVersion = 0x80000000;
    return device;
}

ByteSpan Span(const std::string& text) {
    return AsBytes(text.data(), text.size());
}
