/*
 * Fans main events and trace lines out to the registered listeners, in order of registration. The
 * read lock is held across the callbacks, so a listener must not register or unregister from
 * inside one.
 */
#include "main_listener_list.h"

#include <algorithm>

void CMainListenerList::Register(IImdMainListener* listener)
{
    if (listener == nullptr) {
        return;
    }
    CWriteLockGuard guard(&m_lock, INFINITE);
    m_listeners.push_back(listener);
}

// Removes one entry only: a listener registered twice is called twice and needs two calls here.
bool CMainListenerList::Unregister(IImdMainListener* listener)
{
    CWriteLockGuard guard(&m_lock, INFINITE);
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found == m_listeners.end()) {
        return false;
    }
    m_listeners.erase(found);
    return true;
}

void CMainListenerList::OnImdMainEvent(unsigned event, const char16_t* adapterName)
{
    CReadLockGuard guard(&m_lock, INFINITE);
    for (IImdMainListener* listener : m_listeners) {
        listener->OnImdMainEvent(event, adapterName);
    }
}

void CMainListenerList::OnImdMainTrace(const char16_t* line)
{
    CReadLockGuard guard(&m_lock, INFINITE);
    for (IImdMainListener* listener : m_listeners) {
        listener->OnImdMainTrace(line);
    }
}
