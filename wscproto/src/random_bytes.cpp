// Kept alone in its unit: tests replace it at link time to make the source fail.
#include "random_bytes.h"

#include <sys/random.h>

#include <cerrno>

bool RandomBytes(std::span<BYTE> buffer) {
    size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            SecureWipe(buffer.data(), buffer.size());
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}
