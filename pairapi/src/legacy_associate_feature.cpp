/*
 * Holds one atomic flag, so setting and reading it need no lock.
 */
#include "legacy_associate_feature.h"

#include <atomic>

namespace {
std::atomic<bool> legacy_associate{false};
}

void SetLegacyAssociateFeature(bool on) {
    legacy_associate = on;
}

bool LegacyAssociateFeature() {
    return legacy_associate;
}
