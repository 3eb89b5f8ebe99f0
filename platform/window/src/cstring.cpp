// CString.
#include <algorithm>
#include <cstdarg>

#include "win32/text.h"
#include "window/cstring.h"
#include "window/resources.h"
#include "window/win_app.h"

// Holds text as UTF-16 units in text_ and offers string operations on it. Left, Mid and Right
// return new strings, while the case, trim and replace calls edit text_ in place, and the case and
// trim calls return *this so they can be chained. Out-of-range counts and positions are clamped,
// not reported.
void CString::Format(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    text_ = FormatWideV(format, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id) {
    const WCHAR* found = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text in found and
    // returns its length. That text need not be null-terminated, so the assign below has to pass
    // the length.
    int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&found), 0);
    if (length == 0) {
        length = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&found), 0);
    }
    if (length == 0) {
        return FALSE;
    }
    text_.assign(found, static_cast<size_t>(length));
    return TRUE;
}

int CString::Find(const WCHAR* part, int start) const {
    size_t at = text_.find(part, static_cast<size_t>(std::max(start, 0)));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(WCHAR unit, int start) const {
    size_t at = text_.find(unit, static_cast<size_t>(std::max(start, 0)));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const {
    return CString(text_.substr(0, static_cast<size_t>(std::max(count, 0))));
}

CString CString::Mid(int first, int count) const {
    // substr throws when its start lies past the end, so first is capped at the length: Mid(9, 2)
    // on "abc" gives an empty string.
    size_t from = std::min(static_cast<size_t>(std::max(first, 0)), text_.size());
    return CString(
        text_.substr(from, count < 0 ? std::u16string::npos : static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    size_t keep = std::min(static_cast<size_t>(std::max(count, 0)), text_.size());
    return CString(text_.substr(text_.size() - keep));
}

CString& CString::MakeUpper() {
    for (char16_t& unit : text_) {
        // Case mapping covers ASCII letters; other units stay unchanged.
        if (unit >= u'a' && unit <= u'z') {
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        }
    }
    return *this;
}

CString& CString::MakeLower() {
    for (char16_t& unit : text_) {
        if (unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
    }
    return *this;
}

namespace {
bool IsSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}
}  // namespace

CString& CString::TrimRight() {
    while (!text_.empty() && IsSpace(text_.back())) {
        text_.pop_back();
    }
    return *this;
}

CString& CString::TrimLeft() {
    size_t first = 0;
    while (first < text_.size() && IsSpace(text_[first])) {
        ++first;
    }
    text_.erase(0, first);
    return *this;
}

int CString::Replace(const WCHAR* from, const WCHAR* to) {
    std::u16string_view old_text(from);
    std::u16string_view new_text(to != nullptr ? to : u"");
    if (old_text.empty()) {
        return 0;
    }
    int count = 0;
    // The search resumes after the inserted text, so a replacement containing the old text can't
    // loop: "a" to "aa" turns "aba" into "aabaa" and returns 2.
    for (size_t at = text_.find(old_text); at != std::u16string::npos;
         at = text_.find(old_text, at + new_text.size())) {
        text_.replace(at, old_text.size(), new_text);
        ++count;
    }
    return count;
}

int CString::CompareNoCase(const WCHAR* other) const {
    return wcsicmp16(text_.c_str(), other != nullptr ? other : u"");
}
