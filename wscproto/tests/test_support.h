// Helpers of the wscproto tests: hex bytes, a tracer that records its lines, a device record.
#pragma once

#include "sc_bytes.h"
#include "sc_device_info.h"
#include "tracer.h"

#include "hex_testing/hex.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// "10 4A 00 01 10" or "104a000110" -> bytes, in memory that is wiped as the library's is.
inline ScBytes Hex(std::string_view text) {
    return krltest::Hex<ScBytes>(text);
}
using krltest::ToHex;
std::string Narrow(const std::u16string& text);

class CRecordingTracer final : public ITracer {
public:
    explicit CRecordingTracer(int level = 5) : level_(level) {}
    int GetLevel() override { return level_; }
    void Trace(int level, const WCHAR* format, ...) override;

    // Lines as "level: text", in the order traced (only those at or below the level).
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Has(const std::string& line) const;
    std::string All() const;
    void Clear() { lines_.clear(); }

private:
    int level_;
    std::vector<std::string> lines_;
};

// A device description with the given device password.
ScDeviceInfo MakeDevice(const std::string& password, BYTE macLastByte);
ByteSpan Span(const std::string& text);
