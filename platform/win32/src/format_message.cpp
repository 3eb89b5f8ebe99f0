// FormatMessageW with string sources and inserts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/format_message.h"
#include "win32/text.h"

namespace {

// One insert: `conversion` is the printf conversion without '%' ("s" when none was given).
bool AppendInsert(std::u16string& out, std::u16string_view conversion, DWORD_PTR value) {
    std::u16string format = u"%" + std::u16string(conversion);
    // The last character of the conversion names its type: "08I64x" is an "x".
    char16_t type = conversion.empty() ? u's' : conversion.back();
    switch (type) {
    case u's':
    case u'S':
    case u'p':
        out += FormatWide(format.c_str(), reinterpret_cast<const void*>(value));
        return true;
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
    case u'c':
    case u'C':
        // A 64-bit size prefix passes the full value; otherwise only the low 32 bits go on, so
        // 0x100000005 with "d" prints 5.
        if (conversion.find(u"I64") != std::u16string_view::npos ||
            conversion.find(u"ll") != std::u16string_view::npos) {
            out += FormatWide(format.c_str(), static_cast<unsigned long long>(value));
        } else {
            out += FormatWide(format.c_str(), static_cast<unsigned int>(value));
        }
        return true;
    // Other types, such as the floating-point "f", are refused, which Expand reports as
    // ERROR_INVALID_PARAMETER.
    default:
        return false;
    }
}

// Expands the message; false with the last error set on a bad insert.
bool Expand(std::u16string_view message, bool ignore_inserts, const DWORD_PTR* values, size_t count,
            std::u16string& out) {
    for (size_t i = 0; i < message.size(); ++i) {
        char16_t unit = message[i];
        // A "%" at the very end has nothing to introduce and is copied as it is.
        if (unit != u'%' || i + 1 >= message.size()) {
            out += unit;
            continue;
        }
        size_t insert_start = i;
        char16_t next = message[++i];
        if (next >= u'1' && next <= u'9') {
            size_t number = next - u'0';
            // At most two digits belong to the number: "%12" is insert 12, and "%123" is insert 12
            // followed by the text "3".
            if (i + 1 < message.size() && message[i + 1] >= u'0' && message[i + 1] <= u'9') {
                number = number * 10 + (message[++i] - u'0');
            }
            std::u16string_view conversion = u"s";
            if (i + 1 < message.size() && message[i + 1] == u'!') {
                size_t end = message.find(u'!', i + 2);
                if (end == std::u16string_view::npos) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return false;
                }
                // In "%1!08x!" i is 1 and end is 6, so this takes 3 units from index 3, "08x".
                // Setting i to end lets the loop go on after the closing mark.
                conversion = message.substr(i + 2, end - i - 2);
                i = end;
            }
            // Decided after parsing, so the insert is copied whole, conversion included. An
            // unclosed conversion is an error even when inserts are ignored.
            if (ignore_inserts) {
                out += message.substr(insert_start, i - insert_start + 1);
                continue;
            }
            // The range test must come first, since it guards values[number - 1].
            if (number > count || !AppendInsert(out, conversion, values[number - 1])) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            continue;
        }
        switch (next) {
        case u'0':
            // "%0" ends the message; what follows it is dropped.
            return true;
        case u'n':
            out += u"\r\n";
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        case u'b':
            out += u' ';
            break;
        default:
            out += next;  // %% %. %! and any other character stand for themselves
            break;
        }
    }
    return true;
}

// The highest insert number of the message, to know how many va_list values to take.
size_t HighestInsert(std::u16string_view message) {
    size_t highest = 0;
    for (size_t i = 0; i + 1 < message.size(); ++i) {
        if (message[i] != u'%') {
            continue;
        }
        char16_t next = message[i + 1];
        if (next >= u'1' && next <= u'9') {
            size_t number = next - u'0';
            if (i + 2 < message.size() && message[i + 2] >= u'0' && message[i + 2] <= u'9') {
                number = number * 10 + (message[i + 2] - u'0');
            }
            highest = std::max(highest, number);
        }
        // Steps over the character after "%", so that "%%1" is an escaped percent sign and a
        // digit, not insert 1.
        ++i;
    }
    return highest;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    // malloc(0) may return null, which a caller would take for lack of memory, so at least one
    // byte is requested.
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory != nullptr && (flags & LMEM_ZEROINIT) != 0) {
        std::memset(memory, 0, bytes);
    }
    return memory;
}

// Frees what LocalAlloc returned, including the buffer FormatMessageW allocates. Null is accepted,
// and the null result means success.
HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD /*message_id*/, DWORD /*language_id*/,
                     LPWSTR buffer, DWORD size, va_list* arguments) {
    if ((flags & FORMAT_MESSAGE_FROM_STRING) == 0) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // The buffer is needed in allocating mode too: there it is the address of the pointer that
    // receives the new memory.
    if (source == nullptr || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view message(static_cast<const WCHAR*>(source));
    // Without arguments the inserts stay in the text unexpanded.
    bool ignore = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0 || arguments == nullptr;
    std::vector<DWORD_PTR> values;
    const DWORD_PTR* array = nullptr;
    size_t count = 0;
    if (!ignore && (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0) {
        array = reinterpret_cast<const DWORD_PTR*>(arguments);
        // 99 is the highest number two digits can give, so the range test in Expand rejects none
        // here.
        count = 99;  // the caller's array is as long as its inserts need
    } else if (!ignore) {
        // i only counts the values; they are pushed in argument order, so insert 1 lands at index
        // 0. This advances the caller's va_list.
        for (size_t i = HighestInsert(message); i > 0; --i) {
            values.push_back(va_arg(*arguments, DWORD_PTR));
        }
        array = values.data();
        count = values.size();
    }
    std::u16string out;
    if (!Expand(message, ignore, array, count, out)) {
        return 0;
    }
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        // In this mode size is a minimum: a 5-unit message gets 6 units for size 0 and 64 for size
        // 64. The zeroed memory supplies the terminator.
        size_t units = std::max<size_t>(out.size() + 1, size);
        auto* made = static_cast<WCHAR*>(LocalAlloc(LMEM_ZEROINIT, units * sizeof(WCHAR)));
        if (made == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::copy(out.begin(), out.end(), made);
        *reinterpret_cast<WCHAR**>(buffer) = made;
        return static_cast<DWORD>(out.size());
    }
    // The terminator must fit as well: 5 units of text need a size of 6. On failure the buffer is
    // left untouched.
    if (out.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(out.begin(), out.end(), buffer);
    buffer[out.size()] = 0;
    return static_cast<DWORD>(out.size());
}
