/*
 * Fans events and trace lines out to the registered listeners. Each loop runs with the read lock
 * held. Register and Unregister take the write lock, so the vector cannot change under a running
 * loop.
 */
#include "main_listener_list.h"

#include <algorithm>

void CMainListenerList::Register(IImdMainListener* listener) {
    if (listener == nullptr) {
        return;
    }
    CWriteLockGuard guard(&lock_, INFINITE);
    listeners_.push_back(listener);
}

bool CMainListenerList::Unregister(IImdMainListener* listener) {
    CWriteLockGuard guard(&lock_, INFINITE);
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found == listeners_.end()) {
        return false;
    }
    // A listener registered twice loses one entry here and is still called once.
    listeners_.erase(found);
    return true;
}

void CMainListenerList::OnImdMainEvent(unsigned event, const char16_t* adapterName) {
    CReadLockGuard guard(&lock_, INFINITE);
    for (IImdMainListener* listener : listeners_) {
        listener->OnImdMainEvent(event, adapterName);
    }
}

void CMainListenerList::OnImdMainTrace(const char16_t* line) {
    CReadLockGuard guard(&lock_, INFINITE);
    for (IImdMainListener* listener : listeners_) {
        listener->OnImdMainTrace(line);
    }
}
