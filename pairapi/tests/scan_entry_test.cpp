// The band and channel items of a scan entry, from the record's network type and DSConfig.
#include <gtest/gtest.h>

#include "com/variant.h"
#include "pairapi/krl_enums.h"
#include "scan_entry.h"

namespace {

// The type is checked along with the value because iVal is meaningful only when the variant holds
// VT_I2.
SHORT ShortItem(IKrlAttrList* entry, KrlAttr attr) {
    ComVariant value;
    EXPECT_EQ(entry->GetItem(attr, value.Ptr()), S_OK);
    EXPECT_EQ(value.Get().vt, VT_I2);
    return value.Get().iVal;
}

// For type 2 the channel is (MHz - 5000) / 5, rounded toward zero: 5180 gives 36, 4920 gives -16
// and 4999 gives 0, not -1. The network type picks the band, not the frequency: 4920 under type 3
// is channel 240 in the 2.4 GHz band. Types 0 and 4 give zero for both items.
TEST(ScanEntry, BandAndChannelFollowTheNetworkTypeAndFrequency) {
    struct Case {
        DWORD network_type;
        DWORD mhz;
        SHORT band;
        SHORT channel;
    };
    // The 5 GHz formula is signed: frequencies below 5000 MHz give negative channels.
    for (const Case& c : {Case{2, 5180, KrlRFBand_50GHz, 36}, Case{2, 5825, KrlRFBand_50GHz, 165},
                          Case{2, 4920, KrlRFBand_50GHz, -16}, Case{2, 4999, KrlRFBand_50GHz, 0},
                          Case{2, 4990, KrlRFBand_50GHz, -2}, Case{1, 2412, KrlRFBand_24GHz, 1},
                          Case{3, 2484, KrlRFBand_24GHz, 14}, Case{3, 4920, KrlRFBand_24GHz, 240},
                          Case{0, 5180, 0, 0}, Case{4, 2412, 0, 0}}) {
        BssRecord bss;
        bss.ssid = "Net";
        bss.infrastructureMode = 1;
        bss.networkTypeInUse = c.network_type;
        // The record holds kHz, so 5180 MHz goes in as 5180000.
        bss.dsConfigKhz = c.mhz * 1000;
        const ComPtr<IKrlAttrList> entry = BuildScanEntry(bss, false);
        ASSERT_TRUE(entry);
        EXPECT_EQ(ShortItem(entry.Get(), KrlAttr_RFBand), c.band) << c.mhz;
        EXPECT_EQ(ShortItem(entry.Get(), KrlAttr_APChannel), c.channel) << c.mhz;
    }
}

}  // namespace
