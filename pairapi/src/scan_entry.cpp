/*
 * Turns one parsed BSS record into an attribute list, working out the values the record does not
 * hold directly. The network type gives the band, and the band then decides how the frequency
 * becomes a channel number. Encryption falls back to the privacy bit when the elements named no
 * authentication. The Simple Configuration bytes are decoded into a list of their own, which is
 * nested in the entry.
 */
#include "scan_entry.h"

#include "krl_attr_codec.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "trace_message.h"
#include "win32/text.h"

namespace {

constexpr size_t kRateCount = 16;
constexpr DWORD kNetworkTypeDs = 1;
constexpr DWORD kNetworkTypeOfdm5 = 2;
constexpr DWORD kNetworkTypeOfdm24 = 3;

// Any other network type gives band 0, for which ChannelOf also gives channel 0.
SHORT BandOf(DWORD network_type) {
    if (network_type == kNetworkTypeOfdm5)
        return KrlRFBand_50GHz;
    if (network_type == kNetworkTypeDs || network_type == kNetworkTypeOfdm24) {
        return KrlRFBand_24GHz;
    }
    return 0;
}

// The 5 GHz channel is signed: frequencies below 5000 MHz give negative channels.
SHORT ChannelOf(SHORT band, DWORD ds_config_khz) {
    const unsigned mhz = ds_config_khz / 1000;
    // The cast to int keeps the subtraction signed: 5180000 kHz is 5180 MHz and gives channel 36,
    // while 4920 MHz gives -16 instead of a wrapped unsigned value.
    if (band == KrlRFBand_50GHz)
        return static_cast<SHORT>((static_cast<int>(mhz) - 5000) / 5);
    if (band == KrlRFBand_24GHz)
        return static_cast<SHORT>(ChannelFromFrequency(mhz));
    return 0;
}

// The rate bytes up to the first zero; a single 0 when the first is 0.
std::vector<USHORT> RatesOf(const BYTE (&rates)[kRateCount]) {
    std::vector<USHORT> values;
    // A zero byte ends the list early; without one, all 16 bytes are taken.
    for (BYTE rate : rates) {
        if (rate == 0)
            break;
        values.push_back(rate);
    }
    if (values.empty())
        values.push_back(0);
    return values;
}

}  // namespace

ComPtr<IKrlAttrList> BuildScanEntry(const BssRecord& bss, bool trace) {
    ComPtr<IKrlAttrList> entry;
    if (FAILED(CreateKrlAttrList(entry.Put())))
        return entry;
    const std::u16string ssid = AnsiToUtf16(bss.ssid);
    const DWORD authentication = bss.elements.authentication;
    const bool privacy = (bss.privacy & 1) != 0;
    DWORD encryption = bss.elements.encryption;
    // With no authentication flags, whatever encryption the elements gave is replaced: WEP when
    // bit 0 of privacy is set, none otherwise. Such a network is listed below as open.
    if (authentication == 0)
        encryption = privacy ? KrlEncryptType_WEP : KrlEncryptType_None;
    const SHORT band = BandOf(bss.networkTypeInUse);

    AddTextItem(entry.Get(), KrlAttr_SSID, ssid);
    AddBytesItem(entry.Get(), KrlAttr_MACAddress, bss.macAddress, sizeof(bss.macAddress));
    AddI4Item(entry.Get(), KrlAttr_AuthenticationTypeFlags,
              static_cast<LONG>(authentication ? authentication : DWORD{KrlAuthType_Open}));
    AddI4Item(entry.Get(), KrlAttr_EncryptionTypeFlags, static_cast<LONG>(encryption));
    AddBoolItem(entry.Get(), KrlAttr_PrivacyBitSet, privacy);
    AddI4Item(entry.Get(), KrlAttr_ConnectionType,
              static_cast<LONG>(bss.infrastructureMode != 0 ? KrlConnectionType_ESS
                                                            : KrlConnectionType_IBSS));
    AddI4Item(entry.Get(), KrlAttr_Rssi, bss.rssi);
    AddUi2ArrayItem(entry.Get(), KrlAttr_SupportedRates, RatesOf(bss.supportedRates));
    AddI2Item(entry.Get(), KrlAttr_RFBand, band);
    AddI2Item(entry.Get(), KrlAttr_APChannel, ChannelOf(band, bss.dsConfigKhz));
    if (!bss.elements.simpleConfig.empty()) {
        TraceMessage(3, u"Scan found AP with WPS ies bssid: %s\n", ssid.c_str());
        ComPtr<IKrlAttrList> nested;
        BytesToAttrList(nested.Put(), bss.elements.simpleConfig.data(),
                        static_cast<DWORD>(bss.elements.simpleConfig.size()));
        // When decoding yields no list, the entry is still returned, just without this item.
        if (nested)
            AddUnknownItem(entry.Get(), KrlAttr_SimpleConfigIEs, nested.Get());
    }
    if (trace)
        TraceAttrList(3, u"WPS ies in beacon/presponses:\n %s", entry.Get());
    return entry;
}
