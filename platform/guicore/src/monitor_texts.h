// The texts an adapter monitor's getters give for its readings.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace guicore {

// The signal quality in percent of an RSSI in dBm.
int QualityOf(int32_t rssi);
// "02:00:00:00:01:01".
std::u16string MacText(const std::array<uint8_t, 6>& mac);
// A rate in kbit/s as "65 Mbps" or "5.5 Mbps" (tenths kept, hundredths dropped).
std::u16string RateText(uint32_t kbps);
// The text of a WC_WIRELESS_MODE_* value; empty for another value.
std::u16string WirelessModeText(uint32_t mode);
// "H:MM:SS", hours unbounded.
std::u16string DurationText(std::chrono::seconds duration);
// The encryption status's name: "None", "WEP", "TKIP" or "AES".
std::u16string EncryptionText(uint32_t encryption);
// Whether the encryption status carries a message integrity check (TKIP, AES).
bool HasIntegrityCheck(uint32_t encryption);

}  // namespace guicore
