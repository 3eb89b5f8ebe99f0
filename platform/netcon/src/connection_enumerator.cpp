/*
 * Hands out a fixed list of connections through a cursor under a mutex, so each Next call goes on
 * where the last one stopped.
 */
#include "connection_enumerator.h"

ConnectionEnumerator::ConnectionEnumerator(std::vector<ComPtr<INetConnection>> connections)
    : connections_(std::move(connections)) {}

HRESULT ConnectionEnumerator::Next(ULONG count, INetConnection** connections, ULONG* fetched) {
    if (!connections || (!fetched && count != 1))
        return E_POINTER;
    std::lock_guard lock(cursor_mutex_);
    ULONG given = 0;
    for (; given < count && cursor_ < connections_.size(); ++given, ++cursor_) {
        connections_[cursor_].CopyTo(&connections[given]);
    }
    if (fetched)
        *fetched = given;
    // With one connection left and a count of 4, given is 1 and the answer S_FALSE; a count of 0
    // answers S_OK.
    return given == count ? S_OK : S_FALSE;
}
