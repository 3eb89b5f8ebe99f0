/*
 * Writes byte buffers to the trace as hex lines, either in full or with attribute values masked.
 * For decrypted settings a first pass walks the TLVs and builds one flag per byte, and the shared
 * dump routine then prints a byte only where its flag is set. Without a flag list every byte is
 * printed.
 */
#include "packet_dump.h"

#include "hex_text.h"
#include "sc_constants.h"
#include "tlv_reader.h"
#include "tracer.h"

#include <string>
#include <vector>

namespace {

constexpr size_t kBytesPerLine = 16;

// Marks the TLV headers of a settings run as shown, descending into Credential attributes.
void ShowHeaders(ByteSpan run, size_t base, std::vector<bool>& shown) {
    TlvWalker walker(run);
    TlvView tlv;
    while (walker.Next(tlv)) {
        for (size_t i = 0; i < SC_TLV_HEADER_LEN; ++i) {
            // The walker's offsets count from the start of its own run; base turns them into
            // positions in the whole dump.
            shown[base + tlv.offset + i] = true;
        }
        if (tlv.type == KrlAttr_Credential) {
            // The nested run begins right after the Credential's header, so base moves by the same
            // distance.
            ShowHeaders(tlv.value, base + tlv.offset + SC_TLV_HEADER_LEN, shown);
        }
    }
}

bool Wanted(ITracer* tracer, int level) {
    return tracer != nullptr && tracer->GetLevel() >= level;
}

void Dump(ITracer* tracer, int level, ByteSpan bytes, int direction,
          const std::vector<bool>* shown) {
    if (!Wanted(tracer, level)) {
        return;
    }
    tracer->Trace(level, u"Packet Dump with Size=0x%x", static_cast<unsigned>(bytes.size()));
    const char16_t* prefix = direction == SC_DUMP_RECEIVED ? u"<< "
                             : direction == SC_DUMP_SENT   ? u">> "
                                                           : u"   ";
    // The last line may be shorter: 20 bytes give one line of 16 and one of 4.
    for (size_t start = 0; start < bytes.size(); start += kBytesPerLine) {
        std::u16string line(prefix);
        for (size_t i = start; i < bytes.size() && i < start + kBytesPerLine; ++i) {
            if (shown == nullptr || (*shown)[i]) {
                AppendHexByte(line, bytes[i]);
            } else {
                line += u"**";
            }
            line += u' ';
        }
        tracer->Trace(level, u"%s", line.c_str());
    }
}

}  // namespace

void PacketDump(ITracer* tracer, int level, ByteSpan bytes, int direction) {
    Dump(tracer, level, bytes, direction, nullptr);
}

void DumpDecryptedSettings(ITracer* tracer, int level, ByteSpan plain) {
    // Checked here as well as in Dump, so that nothing is parsed when the trace level is too low.
    if (!Wanted(tracer, level)) {
        return;
    }
    // Every byte starts hidden, so whatever the walker does not recognise as a header is printed
    // as "**".
    std::vector<bool> shown(plain.size(), false);
    ShowHeaders(plain, 0, shown);
    Dump(tracer, level, plain, SC_DUMP_PLAIN, &shown);
}
