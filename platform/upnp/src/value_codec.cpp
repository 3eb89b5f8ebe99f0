/*
 * Converts state-variable values between wire text and VARIANTs, choosing the conversion by the
 * name of the data type. ValueFromText tries binary, the integer table and boolean in turn and
 * takes every other type as a string. TextFromValue reads the same integer table, so numbers obey
 * the same ranges in both directions. Binary values go through the base64 functions here and the
 * byte-array helpers of variant_arguments. The functions share no mutable state and report a value
 * that does not fit as an empty optional.
 */
#include "value_codec.h"

#include <openssl/evp.h>

#include <charconv>
#include <limits>

#include "upnp/variant_arguments.h"
#include "win32/text.h"

namespace upnp {
namespace {

struct IntegerType {
    std::string_view name;
    VARTYPE vt;
    int64_t lowest;
    int64_t highest;
};

// The limits are int64_t so that the highest ui4, 4294967295, and the negative lows fit one field
// type. Both "i4" and "int" give VT_I4.
constexpr IntegerType kIntegerTypes[] = {
    {"ui1", VT_UI1, 0, 0xFF},
    {"ui2", VT_UI2, 0, 0xFFFF},
    {"ui4", VT_UI4, 0, 0xFFFFFFFF},
    {"i1", VT_I1, -128, 127},
    {"i2", VT_I2, -32768, 32767},
    {"i4", VT_I4, INT32_MIN, INT32_MAX},
    {"int", VT_I4, INT32_MIN, INT32_MAX},
};

const IntegerType* FindInteger(std::string_view type) {
    for (const IntegerType& entry : kIntegerTypes) {
        if (entry.name == type)
            return &entry;
    }
    return nullptr;
}

// The whole text must be one decimal number: from_chars skips no white space and takes no plus
// sign, and the test of `end` refuses trailing characters. For ui1, "255" passes, "256" is above
// `highest`, and "12 " stops before its end.
std::optional<ComVariant> Integer(const IntegerType& type, std::string_view text) {
    int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < type.lowest ||
        number > type.highest)
        return std::nullopt;
    ComVariant value;
    // The range check has already run, so none of the casts below can change the number.
    value.Get().vt = type.vt;
    switch (type.vt) {
    case VT_UI1:
        value.Get().bVal = static_cast<BYTE>(number);
        break;
    case VT_UI2:
        value.Get().uiVal = static_cast<USHORT>(number);
        break;
    case VT_UI4:
        value.Get().ulVal = static_cast<ULONG>(number);
        break;
    case VT_I1:
        value.Get().cVal = static_cast<CHAR>(number);
        break;
    case VT_I2:
        value.Get().iVal = static_cast<SHORT>(number);
        break;
    // VT_I4 is the only type of the table left for this branch.
    default:
        value.Get().lVal = static_cast<LONG>(number);
        break;
    }
    return value;
}

// Goes by the VARIANT's own type, not the wanted one, so a VT_I4 holding 7 can still be sent as
// ui1; the caller checks the range.
std::optional<int64_t> IntegerOf(const VARIANT& value) {
    switch (value.vt) {
    case VT_UI1:
        return value.bVal;
    case VT_UI2:
        return value.uiVal;
    case VT_UI4:
        return value.ulVal;
    case VT_I1:
        return value.cVal;
    case VT_I2:
        return value.iVal;
    case VT_I4:
        return value.lVal;
    default:
        return std::nullopt;
    }
}

std::optional<ComVariant> Text(std::string_view text) {
    ComVariant value;
    const std::u16string wide = Utf8ToUtf16(text);
    value.Get().bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!value.Get().bstrVal)
        return std::nullopt;
    // Set only once the string exists, so that a failed allocation leaves `value` a plain VT_EMPTY
    // with nothing to free.
    value.Get().vt = VT_BSTR;
    return value;
}

}  // namespace

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
    EVP_ENCODE_CTX* context = EVP_ENCODE_CTX_new();
    if (!context)
        return std::nullopt;
    // Four characters decode to at most three bytes, and the rest is spare room: 8 characters
    // reserve 86 bytes. The resize below cuts this to what was written.
    std::vector<uint8_t> bytes(text.size() / 4 * 3 + 80);
    int written = 0;
    int last = 0;
    EVP_DecodeInit(context);
    // The size test comes first because the length is passed as an int. EVP_DecodeUpdate answers 0
    // when it has met the end of the data and a negative number only on an error, hence >= 0;
    // EVP_DecodeFinal then refuses an incomplete last group.
    const bool decoded = text.size() <= static_cast<size_t>(std::numeric_limits<int>::max()) &&
                         EVP_DecodeUpdate(context, bytes.data(), &written,
                                          reinterpret_cast<const unsigned char*>(text.data()),
                                          static_cast<int>(text.size())) >= 0 &&
                         EVP_DecodeFinal(context, bytes.data() + written, &last) == 1;
    // Freed before the result is looked at, so both outcomes release it.
    EVP_ENCODE_CTX_free(context);
    if (!decoded)
        return std::nullopt;
    bytes.resize(static_cast<size_t>(written + last));
    return bytes;
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
    // Each started group of three bytes takes four characters, and EVP_EncodeBlock also writes a
    // closing NUL. Four bytes reserve 9 characters, of which the returned length keeps 8.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::optional<ComVariant> ValueFromText(std::string_view type, std::string_view text) {
    if (type == "bin.base64") {
        std::optional<std::vector<uint8_t>> bytes = DecodeBase64(text);
        if (!bytes)
            return std::nullopt;
        ComVariant value = MakeByteArray(*bytes);
        // MakeByteArray reports a failed allocation as VT_EMPTY; an empty but valid binary value
        // is still an array.
        return value.Get().vt == VT_EMPTY ? std::nullopt : std::optional<ComVariant>(value);
    }
    if (const IntegerType* integer = FindInteger(type))
        return Integer(*integer, text);
    if (type == "boolean") {
        ComVariant value;
        value.Get().vt = VT_BOOL;
        if (text == "1" || text == "true" || text == "yes")
            value.Get().boolVal = VARIANT_TRUE;
        else if (text == "0" || text == "false" || text == "no")
            value.Get().boolVal = VARIANT_FALSE;
        else
            return std::nullopt;
        return value;
    }
    return Text(text);
}

std::optional<std::string> TextFromValue(std::string_view type, const VARIANT& value) {
    if (type == "bin.base64") {
        std::vector<uint8_t> bytes;
        if (!ReadByteArray(value, &bytes))
            return std::nullopt;
        return EncodeBase64(bytes);
    }
    // This follows the binary branch, so a string is refused for bin.base64 but goes out unchecked
    // for any other type. A null BSTR has length 0 and becomes empty text.
    if (value.vt == VT_BSTR)
        return Utf16ToUtf8({value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal)});
    if (type == "boolean" && value.vt == VT_BOOL)
        return std::string(value.boolVal == VARIANT_FALSE ? "0" : "1");
    const IntegerType* integer = FindInteger(type);
    std::optional<int64_t> number = IntegerOf(value);
    // A type outside the table fails here even with a number in hand, and so does a VT_I4 of 300
    // for ui1.
    if (!integer || !number || *number < integer->lowest || *number > integer->highest)
        return std::nullopt;
    return std::to_string(*number);
}

}  // namespace upnp
