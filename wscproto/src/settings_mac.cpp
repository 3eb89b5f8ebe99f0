/*
 * Rebuilds a settings buffer so that its networks carry a MAC Address attribute. A first scan
 * decides the shape: with no Credential attribute the whole buffer is treated as one network,
 * otherwise each credential is rebuilt with a new length and other attributes are copied
 * unchanged. The input is never modified.
 */
#include "settings_mac.h"

#include "sc_constants.h"
#include "tlv_reader.h"

namespace {

// Type and length are written high byte first, so a length of 300 becomes 01 2C.
void AppendHeader(ScBytes& out, WORD type, size_t length) {
    const BYTE header[SC_TLV_HEADER_LEN] = {static_cast<BYTE>(type >> 8), static_cast<BYTE>(type),
                                            static_cast<BYTE>(length >> 8),
                                            static_cast<BYTE>(length)};
    out.insert(out.end(), std::begin(header), std::end(header));
}

void AppendNetwork(ScBytes& out, ByteSpan network, ByteSpan mac) {
    // Starts at the end, for a network without a key. With several keys the address goes after the
    // last one.
    size_t at = network.size();
    TlvWalker walker(network);
    TlvView tlv;
    while (walker.Next(tlv)) {
        if (tlv.type == KrlAttr_MACAddress) {
            out.insert(out.end(), network.begin(), network.end());
            return;
        }
        if (tlv.type == KrlAttr_NetworkKey)
            at = tlv.offset + tlv.TotalLength();
    }
    const auto split = network.begin() + static_cast<std::ptrdiff_t>(at);
    out.insert(out.end(), network.begin(), split);
    AppendHeader(out, KrlAttr_MACAddress, mac.size());
    out.insert(out.end(), mac.begin(), mac.end());
    out.insert(out.end(), split, network.end());
}

bool HasCredential(ByteSpan settings) {
    TlvWalker walker(settings);
    TlvView tlv;
    while (walker.Next(tlv)) {
        if (tlv.type == KrlAttr_Credential)
            return true;
    }
    return false;
}

}  // namespace

ScBytes SettingsWithMac(ByteSpan settings, ByteSpan mac) {
    ScBytes out;
    if (!HasCredential(settings)) {
        AppendNetwork(out, settings, mac);
        return out;
    }
    TlvWalker walker(settings);
    TlvView tlv;
    size_t copied = 0;  // the end of the last whole attribute
    for (; walker.Next(tlv); copied = walker.Position()) {
        ScBytes network;
        if (tlv.type == KrlAttr_Credential)
            AppendNetwork(network, tlv.value, mac);
        // Lengths are 16 bits wide, so a network grown past 65535 bytes could not be described by
        // its header and is copied in its old form.
        if (tlv.type != KrlAttr_Credential || network.size() > 0xFFFF) {
            ByteSpan whole = settings.subspan(tlv.offset, tlv.TotalLength());
            out.insert(out.end(), whole.begin(), whole.end());
            continue;
        }
        AppendHeader(out, KrlAttr_Credential, network.size());
        out.insert(out.end(), network.begin(), network.end());
    }
    // Bytes after the last whole attribute go as they came.
    out.insert(out.end(), settings.begin() + static_cast<std::ptrdiff_t>(copied), settings.end());
    return out;
}
