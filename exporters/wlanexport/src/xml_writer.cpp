/*
 * Builds the document by appending to one string, while a stack of open element names supplies the
 * end tags and a depth counter the indentation. Every text value passes through WriteEscaped,
 * which clears the success flag for good on a character XML cannot carry, so a caller can check
 * Succeeded once at the end. StartElement and EndElement calls must be paired.
 */
#include "xml_writer.h"

#include <string>

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsXmlUnit(char16_t unit) {
    return unit == 0x09 || unit == 0x0A || unit == 0x0D || (unit >= 0x20 && unit < 0xD800) ||
           (unit >= 0xE000 && unit <= 0xFFFD);
}

}  // namespace

bool IsXmlText(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A proper pair counts as one character and both units are skipped; a surrogate without
        // its partner falls to the unit test, which refuses it.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
        } else if (!IsXmlUnit(text[i])) {
            return false;
        }
    }
    return true;
}

void XmlWriter::WriteDeclaration() {
    text_ += u"<?xml version=\"1.0\"?>\n";
}

void XmlWriter::Indent() {
    // With four elements open, as around keyMaterial, this gives three tabs.
    if (depth_ > 1)
        text_.append(static_cast<size_t>(depth_ - 1), u'\t');
}

void XmlWriter::StartElement(std::u16string_view name, std::u16string_view attributes) {
    Indent();
    text_ += u'<';
    text_ += name;
    if (!attributes.empty()) {
        text_ += u' ';
        text_ += attributes;
    }
    text_ += u">\n";
    open_.emplace_back(name);
    ++depth_;
}

void XmlWriter::WriteEscaped(std::u16string_view text) {
    // The whole text is checked before any of it is appended, so a refused value leaves an empty
    // element, not a partial one.
    if (!IsXmlText(text)) {
        succeeded_ = false;
        return;
    }
    for (char16_t unit : text) {
        switch (unit) {
        case u'&':
            text_ += u"&#x26;";
            break;
        case u'<':
            text_ += u"&#x3C;";
            break;
        case u'>':
            text_ += u"&#x3E;";
            break;
        default:
            text_ += unit;
        }
    }
}

void XmlWriter::WriteElement(std::u16string_view name, std::u16string_view text) {
    Indent();
    text_ += u'<';
    text_ += name;
    text_ += u'>';
    WriteEscaped(text);
    text_ += u"</";
    text_ += name;
    text_ += u">\n";
}

void XmlWriter::WriteNumberElement(std::u16string_view name, int number) {
    const std::string digits = std::to_string(number);
    WriteElement(name, std::u16string(digits.begin(), digits.end()));
}

void XmlWriter::WriteBoolElement(std::u16string_view name, bool value) {
    WriteElement(name, value ? std::u16string_view(u"true") : std::u16string_view(u"false"));
}

void XmlWriter::EndElement() {
    if (open_.empty())
        return;
    const std::u16string name = std::move(open_.back());
    open_.pop_back();
    // Lowered before indenting, so the end tag lines up with its start tag, which was indented
    // before the depth was raised.
    --depth_;
    Indent();
    text_ += u"</";
    text_ += name;
    text_ += u">\n";
}
