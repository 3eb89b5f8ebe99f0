/*
 * Turns registration script text into a tree of roots, keys and typed values without touching the
 * registry. Tokenizer cuts the text into tokens and expands %NAME% in each; Parser descends
 * through the braces by mutual recursion of ParseBody and ParseKey, with one token of read-ahead.
 * The value helpers turn the quoted text into the bytes the registry stores. A syntax error makes
 * the result empty, so a caller gets the whole tree or nothing.
 */
#include "registration_script.h"

#include <cstdlib>
#include <utility>

#include "com/guid.h"

namespace {

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool EqualsNoCase(std::u16string_view left, std::u16string_view right) {
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i) {
        // Folds ASCII letters only, which covers the keywords and root names compared here.
        auto fold = [](char16_t c) {
            return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
        };
        if (fold(left[i]) != fold(right[i]))
            return false;
    }
    return true;
}

// `quoted` outlives the expansion, so that '{' in quotes stays a name while a bare { is a symbol.
struct Token {
    std::u16string text;
    bool quoted = false;
};

// Splits the script into whitespace-separated tokens ('...' quoted, '' a quote inside) and
// expands %NAME% inside each.
class Tokenizer {
public:
    // Keeps a view and a reference, so the script and the table must outlive the tokenizer.
    Tokenizer(std::u16string_view script, const RegistrarReplacements& replacements)
        : script_(script), replacements_(replacements) {}

    // The next token; none at the end or on a malformed one (failed() tells which).
    std::optional<Token> Next() {
        while (position_ < script_.size() && IsSpace(script_[position_]))
            ++position_;
        if (position_ >= script_.size())
            return std::nullopt;
        std::u16string raw;
        const bool quoted = script_[position_] == u'\'';
        if (quoted) {
            if (!ReadQuoted(&raw))
                return Fail();
        } else {
            // A bare token ends only at whitespace or the end of the script, so {, } and = need
            // space around them. That is also why {clsid} arrives as one token and not as a brace.
            while (position_ < script_.size() && !IsSpace(script_[position_])) {
                raw.push_back(script_[position_++]);
            }
        }
        std::u16string expanded;
        // Expanding after the split keeps a path with spaces or quotes in one token.
        if (!Expand(raw, &expanded))
            return Fail();
        return Token{std::move(expanded), quoted};
    }
    bool failed() const { return failed_; }

private:
    std::optional<Token> Fail() {
        failed_ = true;
        return std::nullopt;
    }
    bool ReadQuoted(std::u16string* text) {
        ++position_;
        while (position_ < script_.size()) {
            const char16_t c = script_[position_++];
            if (c != u'\'') {
                text->push_back(c);
            } else if (position_ < script_.size() && script_[position_] == u'\'') {
                // A doubled quote stands for one: 'it''s' yields it's.
                text->push_back(u'\'');
                ++position_;
            } else {
                return true;
            }
        }
        return false;  // no closing quote
    }
    bool Expand(std::u16string_view raw, std::u16string* out) const {
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != u'%') {
                out->push_back(raw[i]);
                continue;
            }
            // For %MODULE% at i = 0, `end` is 7 and the name is the 6 units between; `i = end` and
            // the loop's increment then continue at 8. Inserted text is not scanned again.
            const size_t end = raw.find(u'%', i + 1);
            if (end == std::u16string_view::npos)
                return false;
            const std::u16string name(raw.substr(i + 1, end - i - 1));
            if (name.empty()) {
                out->push_back(u'%');
            } else {
                const auto found = replacements_.find(name);
                // Names match by exact case, and an unknown one fails the script.
                if (found == replacements_.end())
                    return false;
                out->append(found->second);
            }
            i = end;
        }
        return true;
    }

    std::u16string_view script_;
    const RegistrarReplacements& replacements_;
    size_t position_ = 0;
    bool failed_ = false;
};

std::optional<HKEY> RootNamed(std::u16string_view name) {
    if (EqualsNoCase(name, u"HKCR") || EqualsNoCase(name, u"HKEY_CLASSES_ROOT")) {
        return HKEY_CLASSES_ROOT;
    }
    if (EqualsNoCase(name, u"HKCU") || EqualsNoCase(name, u"HKEY_CURRENT_USER")) {
        return HKEY_CURRENT_USER;
    }
    if (EqualsNoCase(name, u"HKLM") || EqualsNoCase(name, u"HKEY_LOCAL_MACHINE")) {
        return HKEY_LOCAL_MACHINE;
    }
    return std::nullopt;
}

bool IsSymbol(const std::optional<Token>& token, std::u16string_view symbol) {
    return token && !token->quoted && token->text == symbol;
}

std::optional<std::vector<BYTE>> DwordData(const std::u16string& text) {
    const std::string narrow(text.begin(), text.end());
    if (narrow.empty() || text.size() != narrow.size())
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(narrow.c_str(), &end, 0);
    // Trailing characters fail. Overflow gives the largest unsigned long long and so fails the
    // range test; a leading minus is refused because strtoull would take it and wrap.
    if (*end != '\0' || value > 0xFFFFFFFFull || narrow.front() == '-')
        return std::nullopt;
    std::vector<BYTE> data(4);
    // Lowest byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<BYTE>(value >> (8 * i));
    return data;
}

std::optional<std::vector<BYTE>> BinaryData(const std::u16string& text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<BYTE> data;
    // Two digits make one byte, 1F giving 31; empty text is valid and gives no bytes.
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = com_detail::HexDigit(text[i]);
        const int low = com_detail::HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        data.push_back(static_cast<BYTE>(high << 4 | low));
    }
    return data;
}

// UTF-16 bytes, low byte first, with a zero unit at the end: A becomes 41 00 00 00. The terminator
// is part of the stored size.
std::vector<BYTE> TextData(const std::u16string& text) {
    std::vector<BYTE> data;
    for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// Recursive descent over the tokens; a Parser serves one script, as its position and failure flag
// are never reset.
class Parser {
public:
    Parser(std::u16string_view script, const RegistrarReplacements& replacements)
        : tokens_(script, replacements) {}

    std::optional<std::vector<ScriptRoot>> Parse() {
        std::vector<ScriptRoot> roots;
        for (auto token = Next(); token; token = Next()) {
            const auto root = RootNamed(token->text);
            if (!root || !IsSymbol(Next(), u"{"))
                return std::nullopt;
            ScriptRoot parsed{*root, {}};
            if (!ParseBody(&parsed.keys, nullptr))
                return std::nullopt;
            roots.push_back(std::move(parsed));
        }
        // Next gives nothing both at the end and on a malformed token. ParseKey may take the
        // latter for a missing part and go on, but the flag stays set, so the script is still
        // refused here.
        if (tokens_.failed())
            return std::nullopt;
        return roots;
    }

private:
    // Reads key and value lines up to the closing "}"; `values` is null at the root level.
    bool ParseBody(std::vector<ScriptKey>* keys, std::vector<ScriptValue>* values) {
        for (auto token = Next(); token; token = Next()) {
            if (IsSymbol(token, u"}"))
                return true;
            // Under a root there is no value list, so a bare val is read as a key name there;
            // inside a key it must be quoted to be one.
            if (values && !token->quoted && EqualsNoCase(token->text, u"val")) {
                auto name = Next();
                if (!name || !IsSymbol(Next(), u"="))
                    return false;
                auto value = ParseTypedValue(name->text);
                if (!value)
                    return false;
                values->push_back(std::move(*value));
                continue;
            }
            if (!ParseKey(std::move(*token), keys))
                return false;
        }
        return false;  // no closing brace
    }

    bool ParseKey(Token token, std::vector<ScriptKey>* keys) {
        ScriptKey key;
        if (!token.quoted) {
            if (EqualsNoCase(token.text, u"ForceRemove"))
                key.flag = ScriptKey::Flag::ForceRemove;
            if (EqualsNoCase(token.text, u"NoRemove"))
                key.flag = ScriptKey::Flag::NoRemove;
            if (EqualsNoCase(token.text, u"Delete"))
                key.flag = ScriptKey::Flag::Delete;
        }
        // The flag word was not the name, so the next token is. A key itself called Delete has to
        // be quoted.
        if (key.flag != ScriptKey::Flag::None) {
            auto name = Next();
            if (!name)
                return false;
            token = std::move(*name);
        }
        if (token.text.empty() || IsSymbol(token, u"{") || IsSymbol(token, u"="))
            return false;
        key.name = std::move(token.text);
        // Optional "= type 'value'", then optional "{ ... }"; any other token belongs to the
        // enclosing body.
        auto next = Next();
        if (IsSymbol(next, u"=")) {
            // An empty name marks the key's default value.
            auto value = ParseTypedValue(u"");
            if (!value)
                return false;
            key.values.push_back(std::move(*value));
            next = Next();
        }
        if (IsSymbol(next, u"{")) {
            if (!ParseBody(&key.subkeys, &key.values))
                return false;
        } else if (next) {
            // In `A B`, B is read while looking for = or { after A; it goes back for ParseBody to
            // take as the next key. One slot suffices, since the Next call above has emptied it.
            pending_ = std::move(*next);
            has_pending_ = true;
        }
        keys->push_back(std::move(key));
        return true;
    }

    std::optional<Token> Next() {
        if (!has_pending_)
            return tokens_.Next();
        has_pending_ = false;
        return std::move(pending_);
    }

    std::optional<ScriptValue> ParseTypedValue(std::u16string name) {
        const auto type = Next();
        const auto text = Next();
        // The type must be bare and the value quoted, so `= s text` without quotes fails.
        if (!type || type->quoted || !text || !text->quoted)
            return std::nullopt;
        std::optional<std::vector<BYTE>> data;
        DWORD reg_type = REG_SZ;
        if (EqualsNoCase(type->text, u"s")) {
            data = TextData(text->text);
        } else if (EqualsNoCase(type->text, u"d")) {
            reg_type = REG_DWORD;
            data = DwordData(text->text);
        } else if (EqualsNoCase(type->text, u"b")) {
            reg_type = REG_BINARY;
            data = BinaryData(text->text);
        }
        // Also catches an unknown type letter, which leaves `data` unset.
        if (!data)
            return std::nullopt;
        return ScriptValue{std::move(name), reg_type, std::move(*data)};
    }

    Tokenizer tokens_;
    Token pending_;  // a token read ahead and handed back, when has_pending_
    bool has_pending_ = false;
};

}  // namespace

std::optional<std::vector<ScriptRoot>> ParseRegistrationScript(
    std::u16string_view script, const RegistrarReplacements& replacements) {
    return Parser(script, replacements).Parse();
}
