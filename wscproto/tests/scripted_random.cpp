// Takes the place of the library's RandomBytes in this test program (the linker takes this
// definition and leaves the library's unit out).
#include "scripted_random.h"
#include "random_bytes.h"

#include <sys/random.h>

#include <algorithm>
#include <deque>

namespace {

std::deque<ScBytes> g_script;
int g_draws_before_failure = -1;

}  // namespace

void ScriptRandom(const ScBytes& bytes) {
    g_script.push_back(bytes);
}

void FailRandomAfter(int draws) {
    g_draws_before_failure = draws;
}

bool RandomBytes(std::span<BYTE> buffer) {
    if (g_draws_before_failure == 0) {
        return false;
    }
    if (g_draws_before_failure > 0) {
        --g_draws_before_failure;
    }
    if (!g_script.empty() && g_script.front().size() == buffer.size()) {
        std::copy(g_script.front().begin(), g_script.front().end(), buffer.begin());
        g_script.pop_front();
        return true;
    }
    return getrandom(buffer.data(), buffer.size(), 0) == static_cast<ssize_t>(buffer.size());
}
