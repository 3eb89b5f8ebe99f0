// The registration-script parser on any script (UTF-16 from the input's byte pairs), with the
// module path replaced as the servers replace it: it parses or refuses, and every key it hands out
// has a name.
#include <cstdlib>
#include <string>

#include "registration_script.h"

namespace {

void CheckKeys(const std::vector<ScriptKey>& keys, int depth) {
    for (const ScriptKey& key : keys) {
        if (key.name.empty() || depth > 1000)
            std::abort();
        CheckKeys(key.subkeys, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string script(size / 2, u'\0');
    for (size_t i = 0; i < script.size(); ++i)
        script[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const RegistrarReplacements replacements{{u"MODULE", u"/usr/lib/krl/libpairapi.so"}};
    if (const auto roots = ParseRegistrationScript(script, replacements)) {
        for (const ScriptRoot& root : *roots)
            CheckKeys(root.keys, 0);
    }
    return 0;
}
