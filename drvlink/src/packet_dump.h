// Hex text of the first bytes of a frame for the packet-dump trace lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kPacketDumpBytes = 80;

// The first min(length, 80) bytes, each as "%02X " (two upper-case digits and a blank).
std::u16string DumpPacketBytes(const uint8_t* data, size_t length);
