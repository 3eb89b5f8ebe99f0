// CRefObject: no interfaces, interlocked counting from 0, deletion at 0.
#include "runtime/ref_object.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "win32/errors.h"

namespace {

// Follows a heap object's life through a flag that lives outside it, so the flag can still be read
// once the object is gone. A new object has count 0, so each test takes the first reference
// itself, and the Release that returns to 0 deletes the object.
class CCounted : public CRefObject {
public:
    explicit CCounted(bool& deleted) : deleted_(deleted) {}
    ~CCounted() override { deleted_ = true; }

private:
    bool& deleted_;
};

TEST(RefObject, AnswersNoInterface) {
    bool deleted = false;
    CCounted* object = new CCounted(deleted);
    object->AddRef();
    alignas(8) const unsigned char iid[16] = {1, 2, 3};
    // A recognisable non-null value, to show that the refused query leaves the output alone.
    void* answer = &deleted;
    EXPECT_EQ(object->QueryInterface(*reinterpret_cast<const GUID*>(iid), &answer), E_NOTIMPL);
    EXPECT_EQ(answer, &deleted);
    object->Release();
}

TEST(RefObject, DeletesItselfWhenTheLastReferenceGoes) {
    bool deleted = false;
    CCounted* object = new CCounted(deleted);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(deleted);
}

TEST(RefObject, CountsReferencesTakenOnManyThreads) {
    bool deleted = false;
    CCounted* object = new CCounted(deleted);
    // Held throughout: without it the count could reach 0 between one thread's pair of calls and
    // delete the object under the others.
    object->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < 10000; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(deleted);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(deleted);
}

}  // namespace
