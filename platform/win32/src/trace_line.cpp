// The trace-line cut rule: N units, or the first N units followed by " ...\n".
#include "win32/text.h"

CutLine CutToUnits(std::u16string line, size_t units, ExactFill exact_fill) {
    const bool fits =
        line.size() < units || (line.size() == units && exact_fill == ExactFill::Fits);
    if (fits) {
        return CutLine{std::move(line), false};
    }
    line.resize(units);
    line.append(u" ...\n");
    return CutLine{std::move(line), true};
}

CutLine FormatTraceLine(size_t units, ExactFill exact_fill, const WCHAR* prefix,
                        const WCHAR* format, va_list args) {
    std::u16string line = prefix == nullptr ? std::u16string() : std::u16string(prefix);
    line.append(FormatWideV(format, args));
    return CutToUnits(std::move(line), units, exact_fill);
}
