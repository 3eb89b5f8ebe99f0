// The bridged backend of an adapter: an AF_PACKET socket bound to a Linux interface that receives
// only the frames whose EtherType the client asked for and sends the frames the client writes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "driverif/little_endian.h"

namespace driver {

class PacketBridge {
public:
    // Called on the bridge's receive thread for every frame received.
    using Receiver = std::function<void(ByteView frame)>;

    // Binds to `interface` (in network namespace `netns`, or in the caller's when empty) and starts
    // receiving; null with `error` set on failure. Until SetEtherTypes, nothing is received.
    static std::unique_ptr<PacketBridge> Open(const std::string& interface,
                                              const std::string& netns, Receiver receiver,
                                              std::string& error);
    ~PacketBridge();
    PacketBridge(const PacketBridge&) = delete;
    PacketBridge& operator=(const PacketBridge&) = delete;

    // The kernel filter: frames of these EtherTypes only.
    bool SetEtherTypes(std::span<const uint16_t> types);
    // Sends one whole Ethernet frame; false (errno kept) on failure.
    bool Send(ByteView frame);

private:
    PacketBridge(int socket, int stop, Receiver receiver);
    void ReceiveLoop();

    const int socket_;
    const int stop_;  // eventfd that ends the receive loop
    const Receiver receiver_;
    std::thread thread_;
};

}  // namespace driver
