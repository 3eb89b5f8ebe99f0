// The parsed form of a registration script (see com/registrar.h for the syntax).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/registrar.h"
#include "registry/registry.h"

struct ScriptValue {
    std::u16string name;  // empty for the key's default value
    DWORD type;           // REG_SZ, REG_DWORD or REG_BINARY
    std::vector<BYTE> data;
};

struct ScriptKey {
    enum class Flag {
        None,
        ForceRemove,
        NoRemove,
        Delete
    };
    Flag flag = Flag::None;
    std::u16string name;
    std::vector<ScriptValue> values;  // the default value (if any) first
    std::vector<ScriptKey> subkeys;
};

struct ScriptRoot {
    HKEY root;
    std::vector<ScriptKey> keys;
};

// Parses `script` with %NAME% expanded from `replacements` inside each token (so replaced text is
// never re-read as syntax); none when it does not parse.
std::optional<std::vector<ScriptRoot>> ParseRegistrationScript(
    std::u16string_view script, const RegistrarReplacements& replacements);
