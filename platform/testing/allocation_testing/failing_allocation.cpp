/*
 * Replaces the global operator new and delete of the test program and makes one chosen allocation
 * fail. FailingAllocation sets a countdown that operator new takes down, and FailEachAllocation
 * moves the failing position on by one per round. Both variables are thread-local, so allocations
 * on other threads go on succeeding.
 */
#include "allocation_testing/failing_allocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// Allocations on this thread still to succeed before one fails; negative: none fails.
thread_local long t_allocations_before_failure = -1;
thread_local bool t_allocation_failed = false;

}  // namespace

namespace krltest {

FailingAllocation::FailingAllocation(long n) {
    t_allocation_failed = false;
    t_allocations_before_failure = n;
}

FailingAllocation::~FailingAllocation() {
    // Disarms but leaves the failure flag, which the next guard clears.
    t_allocations_before_failure = -1;
}

bool FailingAllocation::Failed() const {
    return t_allocation_failed;
}

long FailEachAllocation(const std::function<long()>& method, long failure,
                        const std::function<void()>& works) {
    constexpr long kMostAllocations = 1000;
    long failed = 0;
    // With a method that allocates twice, rounds 0 and 1 fail its first and second allocation, and
    // round 2 fails none and ends the loop.
    for (long n = 0; n < kMostAllocations; ++n) {
        long result = 0;
        bool allocation_failed = false;
        {
            // The guard ends with this block, before the checks and `works` allocate for
            // themselves.
            const FailingAllocation failing(n);
            result = method();
            allocation_failed = failing.Failed();
        }
        if (!allocation_failed) {
            EXPECT_EQ(result, 0) << "with no allocation failing";
            return failed;
        }
        EXPECT_TRUE(result == failure || result == 0)
            << "allocation " << n << " failed, answer " << result;
        works();
        failed += result == failure ? 1 : 0;
    }
    ADD_FAILURE() << "more than " << kMostAllocations << " allocations";
    return failed;
}

}  // namespace krltest

void* operator new(std::size_t size) {
    if (t_allocations_before_failure == 0) {
        // Disarmed before throwing, so only one allocation fails and the handling of the error can
        // allocate again.
        t_allocations_before_failure = -1;
        t_allocation_failed = true;
        throw std::bad_alloc();
    }
    if (t_allocations_before_failure > 0)
        --t_allocations_before_failure;
    // malloc may answer null for size 0, but operator new must not.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
