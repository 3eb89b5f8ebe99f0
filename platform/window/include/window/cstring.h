// CString: wide text with the operations the package uses, on std::u16string.
#pragma once

#include <string>
#include <string_view>

#include "window/types.h"

// Wraps one std::u16string, which owns the text; copies are therefore independent. Null pointers
// become empty text on construction and count as empty in comparison, so the stored text never has
// a null state. The appending operators change the object in place, and operator+ builds on them
// using its by-value left operand.
class CString {
public:
    CString() = default;
    CString(const WCHAR* text) : text_(text != nullptr ? text : u"") {}  // NOLINT: implicit, as MFC
    CString(std::u16string text) : text_(std::move(text)) {}             // NOLINT
    CString(std::u16string_view text) : text_(text) {}                   // NOLINT

    // The pointer belongs to this object: changing or destroying the CString can leave it
    // dangling.
    operator const WCHAR*() const { return text_.c_str(); }  // NOLINT
    const std::u16string& str() const { return text_; }
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    // Throws std::out_of_range at or past the length; a negative index turns into a huge size_t
    // and throws as well.
    WCHAR GetAt(int index) const { return text_.at(static_cast<size_t>(index)); }

    // Windows printf semantics (win32/text.h).
    void Format(const WCHAR* format, ...);
    // String `id` of the resource chain (the resource handle first, then the program).
    BOOL LoadString(UINT id);

    int Find(const WCHAR* part, int start = 0) const;
    int Find(WCHAR unit, int start = 0) const;
    CString Left(int count) const;
    CString Mid(int first, int count = -1) const;
    CString Right(int count) const;
    CString& MakeUpper();
    CString& MakeLower();
    CString& TrimRight();
    CString& TrimLeft();
    int Replace(const WCHAR* from, const WCHAR* to);
    int CompareNoCase(const WCHAR* other) const;

    CString& operator+=(const CString& other) {
        text_ += other.text_;
        return *this;
    }
    CString& operator+=(WCHAR unit) {
        text_ += unit;
        return *this;
    }
    friend CString operator+(CString left, const CString& right) { return left += right; }
    friend bool operator==(const CString& left, const CString& right) {
        return left.text_ == right.text_;
    }
    friend bool operator==(const CString& left, const WCHAR* right) {
        // The null check is needed because comparing a std::u16string with a null pointer is
        // undefined.
        return left.text_ == (right != nullptr ? right : u"");
    }

private:
    std::u16string text_;
};
