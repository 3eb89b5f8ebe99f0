// CoInitializeEx / CoUninitialize bookkeeping per thread.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "win32/com_apartment.h"

namespace {

// Runs `body` on a fresh thread, which starts outside any apartment.
template <class Body>
void OnNewThread(Body body) {
    std::thread(body).join();
}

// S_OK and S_FALSE each add one to the thread's count and need one CoUninitialize, while a refused
// call adds nothing. After two successes and one CoUninitialize the count is 1, so the model still
// cannot change.
TEST(ComApartment, RepeatsCountModelChangesAreRefused) {
    OnNewThread([] {
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        CoUninitialize();
        EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        CoUninitialize();  // the last balanced call leaves the apartment
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        // The OLE1DDE flag is missing here, yet the call counts as a repeat because both ask for
        // the same apartment model.
        EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        CoUninitialize();
        CoUninitialize();
        CoUninitialize();  // unbalanced: nothing happens
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        CoUninitialize();
    });
}

TEST(ComApartment, EachThreadHasItsOwnApartment) {
    OnNewThread([] {
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // The outer thread is still apartment-threaded here, so S_OK instead of RPC_E_CHANGED_MODE
        // shows that the model is kept per thread.
        OnNewThread([] { EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED)); });
        CoUninitialize();
    });
    int reserved = 0;
    EXPECT_EQ(E_INVALIDARG, CoInitializeEx(&reserved, COINIT_MULTITHREADED));
}

}  // namespace
