/*
 * Passes the adapter link's callbacks on to one registered listener and drops them while none is
 * registered. The overrides only wrap their arguments. Forward takes the read lock, tests the
 * pointer and makes the call before letting the lock go.
 */
#include "link_listener_relay.h"

// Null clears the listener. Once this returns, the previous one gets no more calls.
void CLinkListenerRelay::Set(IImdAdapterLinkListener* listener) {
    CWriteLockGuard guard(&lock_, INFINITE);
    listener_ = listener;
}

template <typename Call>
void CLinkListenerRelay::Forward(Call call) {
    CReadLockGuard guard(&lock_, INFINITE);
    if (listener_ != nullptr) {
        call(*listener_);
    }
}

void CLinkListenerRelay::OnLinkEapolPacket(const uint8_t* frame, unsigned length) {
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkEapolPacket(frame, length); });
}

void CLinkListenerRelay::OnLinkVendorLogData(const uint8_t* data, unsigned length) {
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkVendorLogData(data, length); });
}

void CLinkListenerRelay::OnLinkAdapterEvent(int event, const void* data, unsigned length) {
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkAdapterEvent(event, data, length); });
}

void CLinkListenerRelay::OnLinkTrace(const char16_t* line) {
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkTrace(line); });
}

void CLinkListenerRelay::OnLinkIappPacket(const uint8_t* frame, unsigned length) {
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkIappPacket(frame, length); });
}
