// Values between wire text and VARIANTs by data type.
#include <gtest/gtest.h>

#include "upnp/variant_arguments.h"
#include "value_codec.h"

namespace {

TEST(ValueCodec, Base64BecomesBytesAndBackAcceptingWrappedLines) {
    // The line breaks, a bare LF and a CRLF, are skipped, leaving 12 characters that decode to 9
    // bytes. Encoding them again gives one unwrapped line.
    std::optional<ComVariant> value = upnp::ValueFromText("bin.base64", "EEoA\nARAQ\r\nIgAB");
    ASSERT_TRUE(value);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(upnp::ReadByteArray(value->Get(), &bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x10, 0x4A, 0x00, 0x01, 0x10, 0x10, 0x22, 0x00, 0x01}));
    EXPECT_EQ(upnp::TextFromValue("bin.base64", value->Get()), "EEoAARAQIgAB");

    std::optional<ComVariant> empty = upnp::ValueFromText("bin.base64", "");
    ASSERT_TRUE(empty);
    // Empty text is a valid value of no bytes. The vector still holds the nine bytes from above,
    // so this also shows that ReadByteArray replaces old contents.
    EXPECT_TRUE(upnp::ReadByteArray(empty->Get(), &bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(upnp::ValueFromText("bin.base64", "E!oA"));
    // Three characters without padding are not a full group of four.
    EXPECT_FALSE(upnp::ValueFromText("bin.base64", "EEo"));
}

TEST(ValueCodec, NumbersAreCheckedAgainstTheirType) {
    struct Case {
        const char* type;
        const char* text;
        VARTYPE vt;  // VT_EMPTY: refused
    };
    const Case cases[] = {
        {"ui1", "2", VT_UI1},
        {"ui1", "255", VT_UI1},
        {"ui1", "256", VT_EMPTY},
        {"ui1", "-1", VT_EMPTY},
        {"ui1", "1x", VT_EMPTY},
        {"ui1", "", VT_EMPTY},
        {"ui2", "65535", VT_UI2},
        {"ui4", "4294967295", VT_UI4},
        {"i4", "-5", VT_I4},
        {"boolean", "1", VT_BOOL},
        {"boolean", "maybe", VT_EMPTY},
        {"string", "00:1B:2C:3D:4E:5F", VT_BSTR},
    };
    for (const Case& c : cases) {
        std::optional<ComVariant> value = upnp::ValueFromText(c.type, c.text);
        // A refused text is mapped to VT_EMPTY, so one comparison covers both outcomes.
        EXPECT_EQ(value ? value->Get().vt : VT_EMPTY, c.vt) << c.type << " " << c.text;
    }
    ComVariant two;
    two.Get().vt = VT_UI1;
    two.Get().bVal = 2;
    EXPECT_EQ(upnp::TextFromValue("ui1", two.Get()), "2");
    // A number is not a byte array, so it has no base64 text.
    EXPECT_FALSE(upnp::TextFromValue("bin.base64", two.Get()));
    ComVariant large;
    large.Get().vt = VT_I4;
    large.Get().lVal = 300;
    // The value 300 is above the ui1 limit of 255 and is refused, not cut down to 44.
    EXPECT_FALSE(upnp::TextFromValue("ui1", large.Get()));
}

}  // namespace
