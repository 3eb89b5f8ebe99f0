// Whether a peer test can run: it needs root (network namespaces, raw sockets). A test that
// cannot run is skipped outside CI; under CI it fails.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace krltest {

inline bool PeerTestsPossible() {
    return geteuid() == 0;
}

inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

}  // namespace krltest

// For a fixture's SetUp (or a test's body): ends it, skipped or failed, when it cannot run.
#define KRL_REQUIRE_PEER_TESTS()                           \
    do {                                                   \
        if (!::krltest::PeerTestsPossible()) {             \
            if (::krltest::UnderCi())                      \
                FAIL() << "peer tests need root under CI"; \
            GTEST_SKIP() << "peer tests need root";        \
        }                                                  \
    } while (false)
