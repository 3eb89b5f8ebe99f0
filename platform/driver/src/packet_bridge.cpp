#include "packet_bridge.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <utility>
#include <vector>

namespace driver {
namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0)
            close(fd_);
    }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

constexpr uint32_t kAcceptLength = 0xFFFF;
constexpr size_t kMaxFilteredTypes = 255;  // jump offsets are one byte

// A classic BPF program: load the EtherType, accept when it is one of `types`, else drop.
std::vector<sock_filter> EtherTypeFilter(std::span<const uint16_t> types) {
    if (types.size() > kMaxFilteredTypes)
        return {BPF_STMT(BPF_RET | BPF_K, kAcceptLength)};
    std::vector<sock_filter> program;
    program.push_back(BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12));
    for (size_t i = 0; i < types.size(); ++i) {
        auto to_accept = static_cast<uint8_t>(types.size() - i);
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, types[i], to_accept, 0));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, kAcceptLength));
    return program;
}

bool AttachFilter(int socket, std::span<const uint16_t> types) {
    std::vector<sock_filter> program = EtherTypeFilter(types);
    sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
    return setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &fprog, sizeof fprog) == 0;
}

// Opens the packet socket bound to `interface`, filtered to nothing yet. Runs on the thread whose
// network namespace holds the interface.
UniqueFd OpenBoundSocket(const std::string& interface, std::string& error) {
    unsigned index = if_nametoindex(interface.c_str());
    if (index == 0) {
        error = Errno("interface " + interface);
        return UniqueFd();
    }
    // Protocol 0 receives nothing until the bind below, by which time the filter is in place.
    UniqueFd socket(::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        error = Errno("AF_PACKET socket");
        return UniqueFd();
    }
    if (!AttachFilter(socket.get(), {})) {
        error = Errno("packet filter");
        return UniqueFd();
    }
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(index);
    if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = Errno("bind to " + interface);
        return UniqueFd();
    }
    return socket;
}

// The socket made inside network namespace `netns` (as "ip netns" names it) by a helper thread,
// so that no other thread of the process changes namespace.
UniqueFd OpenBoundSocketIn(const std::string& netns, const std::string& interface,
                           std::string& error) {
    return std::async(
               std::launch::async,
               [&] {
                   UniqueFd space(open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC));
                   if (space.get() < 0) {
                       error = Errno("network namespace " + netns);
                       return UniqueFd();
                   }
                   if (setns(space.get(), CLONE_NEWNET) != 0) {
                       error = Errno("entering network namespace " + netns);
                       return UniqueFd();
                   }
                   return OpenBoundSocket(interface, error);
               })
        .get();
}

}  // namespace

std::unique_ptr<PacketBridge> PacketBridge::Open(const std::string& interface,
                                                 const std::string& netns, Receiver receiver,
                                                 std::string& error) {
    UniqueFd socket = netns.empty() ? OpenBoundSocket(interface, error)
                                    : OpenBoundSocketIn(netns, interface, error);
    if (socket.get() < 0)
        return nullptr;
    UniqueFd stop(eventfd(0, EFD_CLOEXEC));
    if (stop.get() < 0) {
        error = Errno("eventfd");
        return nullptr;
    }
    return std::unique_ptr<PacketBridge>(
        new PacketBridge(socket.release(), stop.release(), std::move(receiver)));
}

PacketBridge::PacketBridge(int socket, int stop, Receiver receiver)
    : socket_(socket),
      stop_(stop),
      receiver_(std::move(receiver)),
      thread_([this] { ReceiveLoop(); }) {}

PacketBridge::~PacketBridge() {
    uint64_t one = 1;
    while (write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(socket_);
    close(stop_);
}

bool PacketBridge::SetEtherTypes(std::span<const uint16_t> types) {
    return AttachFilter(socket_, types);
}

bool PacketBridge::Send(ByteView frame) {
    return send(socket_, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size());
}

void PacketBridge::ReceiveLoop() {
    std::vector<uint8_t> buffer(65536);
    pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_, POLLIN, 0}};
    while (true) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents == 0)
            continue;
        // A pending socket error (the interface went down) is consumed by the receive below.
        sockaddr_ll from{};
        socklen_t from_size = sizeof from;
        ssize_t size = recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                reinterpret_cast<sockaddr*>(&from), &from_size);
        // Our own frames come back to a socket bound to every protocol: they were not received.
        if (size <= 0 || from.sll_pkttype == PACKET_OUTGOING)
            continue;
        receiver_(ByteView(buffer.data(), static_cast<size_t>(size)));
    }
}

}  // namespace driver
