// Allocations that fail on demand, for tests of code that must survive running out of memory. A
// test program linking this library has its operator new replaced by one that throws
// std::bad_alloc (the nothrow form: answers null) for the Nth allocation made on the thread that
// asked for it.
#pragma once

#include <functional>

namespace krltest {

// Fails the `n`th allocation (counting from 0) on this thread for the guard's life.
class FailingAllocation {
public:
    explicit FailingAllocation(long n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the allocation failed, so far.
    bool Failed() const;
};

// Calls `method` once with each of its allocations failing in turn, until a call makes none fail
// and answers 0. A call whose allocation failed must answer `failure`, or 0 where the failure
// cost only something optional (a trace line); after each, `works` checks that the object still
// works. The number of calls that answered `failure`.
long FailEachAllocation(const std::function<long()>& method, long failure,
                        const std::function<void()>& works);

}  // namespace krltest
