// Writes an XML document line by line with tab indentation: a line holds one start tag, one end
// tag, or one element with its text, and is indented by one tab less than the number of elements
// open around it (none at the two outer levels). Text escapes '&', '<' and '>' as character
// references; a character XML 1.0 cannot carry at all (a control character other than tab, line
// feed and carriage return, U+FFFE, U+FFFF, a lone surrogate) is not written and marks the
// document as failed, so that the finished text is always well-formed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

class XmlWriter {
public:
    void WriteDeclaration();
    // Element names and the attribute text are the caller's and written as they are.
    void StartElement(std::u16string_view name, std::u16string_view attributes = {});
    void WriteElement(std::u16string_view name, std::u16string_view text);
    void WriteNumberElement(std::u16string_view name, int number);
    void WriteBoolElement(std::u16string_view name, bool value);
    void EndElement();

    // False once a text held a character that XML cannot carry.
    bool Succeeded() const { return succeeded_; }
    const std::u16string& Text() const { return text_; }

private:
    void Indent();
    void WriteEscaped(std::u16string_view text);

    int32_t depth_ = 0;
    std::u16string text_;
    std::vector<std::u16string> open_;
    bool succeeded_ = true;
};

// Whether XML 1.0 can carry every character of `text` (escaped where needed).
bool IsXmlText(std::u16string_view text);
