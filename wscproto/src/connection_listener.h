// What a connection delivers to its state machine. Both calls only post to the machine's queue.
#pragma once

class CScMessage;

class IConnectionListener {
public:
    // A received message; the listener takes its own reference.
    virtual void OnMessage(CScMessage* message) = 0;
    // 1 link up, 2 link down; any other state is ignored.
    virtual void OnLinkEvent(int state) = 0;

protected:
    ~IConnectionListener() = default;
};
