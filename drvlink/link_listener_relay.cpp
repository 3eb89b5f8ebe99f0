/*
 * Passes link callbacks on to at most one listener and drops them while none is set. Forward holds
 * the read lock for the whole callback, so Set, which takes the write lock, returns only once
 * running callbacks have ended. After Set(nullptr) the old listener is no longer called; a
 * listener must not call Set from inside a callback.
 */
#include "link_listener_relay.h"

void CLinkListenerRelay::Set(IImdAdapterLinkListener* listener)
{
    CWriteLockGuard guard(&m_lock, INFINITE);
    m_listener = listener;
}

template <typename Call>
void CLinkListenerRelay::Forward(Call call)
{
    CReadLockGuard guard(&m_lock, INFINITE);
    if (m_listener != nullptr) {
        call(*m_listener);
    }
}

void CLinkListenerRelay::OnLinkEapolPacket(const uint8_t* frame, unsigned length)
{
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkEapolPacket(frame, length); });
}

void CLinkListenerRelay::OnLinkVendorLogData(const uint8_t* data, unsigned length)
{
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkVendorLogData(data, length); });
}

void CLinkListenerRelay::OnLinkAdapterEvent(int event, const void* data, unsigned length)
{
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkAdapterEvent(event, data, length); });
}

void CLinkListenerRelay::OnLinkTrace(const char16_t* line)
{
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkTrace(line); });
}

void CLinkListenerRelay::OnLinkIappPacket(const uint8_t* frame, unsigned length)
{
    Forward([&](IImdAdapterLinkListener& l) { l.OnLinkIappPacket(frame, length); });
}
