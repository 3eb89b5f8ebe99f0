// IRefManage for drvlink's objects: an interlocked count, 1 at creation, delete at 0.
#pragma once

#include <atomic>
#include <cstdint>

// Supplies the counting for an interface; the creator owns the first reference and must release
// it.
template <typename Interface>
class CRefManaged : public Interface {
public:
    int32_t Release() override
    {
        // The result is kept in a local because the member is gone after the delete.
        const int32_t remaining = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

    int32_t AddRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

protected:
    CRefManaged() = default;
    virtual ~CRefManaged() = default;

    // Only a snapshot: other threads may change the count at once.
    int32_t ReferenceCount() const { return m_refCount.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_refCount{1};
};
