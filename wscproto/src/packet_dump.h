// Packet dumps to the trace: a size line, then 16 bytes a line as "%02X ".
#pragma once

#include "sc_bytes.h"

class ITracer;

// Line prefix by direction: "<< " received, ">> " sent, "   " anything else.
constexpr int SC_DUMP_PLAIN = 0;
constexpr int SC_DUMP_RECEIVED = 1;
constexpr int SC_DUMP_SENT = 2;

// Nothing unless the tracer's level is at least the given level.
void PacketDump(ITracer* tracer, int level, ByteSpan bytes, int direction);
// A dump of decrypted settings: attribute types and lengths in hex, every value byte as "**"
// (Credential attributes are opened, so their own attributes show the same way).
void DumpDecryptedSettings(ITracer* tracer, int level, ByteSpan plain);
