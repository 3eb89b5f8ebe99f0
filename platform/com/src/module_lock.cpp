/*
 * A single atomic counter; its acquire load pairs with unlocks, so a reader sees writes made
 * before them.
 */
#include "com/module_lock.h"

#include <atomic>

namespace {
std::atomic<LONG> lock_count{0};
}

void ComModuleLock() {
    lock_count.fetch_add(1, std::memory_order_relaxed);
}

void ComModuleUnlock() {
    lock_count.fetch_sub(1, std::memory_order_acq_rel);
}

LONG ComModuleLockCount() {
    return lock_count.load(std::memory_order_acquire);
}
