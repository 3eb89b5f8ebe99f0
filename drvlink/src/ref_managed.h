// IRefManage for drvlink's objects: an interlocked count, 1 at creation, delete at 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "drvlink/ref_manage.h"

template <typename Interface>
class CRefManaged : public Interface {
public:
    int32_t Release() override {
        const int32_t remaining = ref_count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

    int32_t AddRef() override { return ref_count_.fetch_add(1, std::memory_order_relaxed) + 1; }

protected:
    CRefManaged() = default;
    virtual ~CRefManaged() = default;

    int32_t ReferenceCount() const { return ref_count_.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> ref_count_{1};
};

// Holds one reference, released when the holder goes unless it was handed on with release().
struct CReleaseRef {
    void operator()(IRefManage* object) const { object->Release(); }
};
template <typename T>
using CRefHolder = std::unique_ptr<T, CReleaseRef>;
