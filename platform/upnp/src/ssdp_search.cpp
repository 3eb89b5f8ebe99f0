/*
 * Runs one search from start to end on the calling thread. SearchAddresses picks the local
 * addresses, each gets its own socket and sends the request from it, and a poll loop then hands
 * readable sockets to Receive until the time is up. Receive filters the answers and adds the new
 * ones to the shared list of hits. The sockets live in Search's own vector, so they close on every
 * way out.
 */
#include "ssdp_search.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "upnp_limits.h"

namespace upnp {
namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of a file descriptor, closed on destruction; -1 stands for none.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    // The source is left with -1 so that its destructor closes nothing. Search's vector moves its
    // elements when it grows.
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0)
            close(fd_);
    }
    int Fd() const { return fd_; }

private:
    int fd_;
};

std::string AddressText(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// A datagram socket bound to `local` that sends multicast from it; -1 when it cannot be made.
int SearchSocket(const std::string& local) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, local.c_str(), &address.sin_addr) != 1)
        return -1;
    // Non-blocking, because poll can report a datagram that the kernel then drops, and a blocking
    // recvfrom would hold the search past its window.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const unsigned char ttl = 2;
    // The port is left at 0, so the system picks a free one; devices send their answers back to
    // that port. IP_MULTICAST_IF makes the request leave by the interface of this address instead
    // of the default route.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &address.sin_addr, sizeof address.sin_addr) !=
            0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void SendSearch(int fd, const std::string& request) {
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    // Twice: SSDP runs over UDP.
    for (int i = 0; i < 2; ++i)
        sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&group),
               sizeof group);
}

// Reads one datagram; true when it is an answer for `target` from a device not seen yet.
bool Receive(int fd, const std::string& local, const std::string& target,
             std::vector<SearchHit>* hits) {
    // One byte larger than the limit, so that a datagram that is too long shows itself: it reads
    // as 2049 bytes and is dropped instead of being parsed cut off.
    char buffer[kMaxDatagramBytes + 1];
    sockaddr_in source{};
    socklen_t length = sizeof source;
    const ssize_t got =
        recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (got <= 0 || static_cast<size_t>(got) > kMaxDatagramBytes)
        return false;
    std::optional<SsdpMessage> answer =
        ReadSsdpMessage(std::string_view(buffer, static_cast<size_t>(got)));
    if (!answer || answer->announcement || answer->target != target)
        return false;
    // A device may answer both copies of the request, or on several interfaces. Its first answer
    // is kept, with the addresses that one came by.
    auto same = [&](const SearchHit& hit) {
        return hit.answer.udn == answer->udn;
    };
    if (std::any_of(hits->begin(), hits->end(), same))
        return false;
    hits->push_back({AddressText(source.sin_addr), local, std::move(*answer)});
    return true;
}

}  // namespace

std::vector<std::string> SearchAddresses(const std::string& interface) {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // ifa_addr can be null for an interface without an address, so it is tested before the
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        // A named interface is taken whatever its flags, loopback included; the flags only filter
        // when no name is given. An interface with several IPv4 addresses yields one entry for
        // each.
        const bool named = !interface.empty() && interface == entry->ifa_name;
        const bool usable = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_MULTICAST) &&
                            !(entry->ifa_flags & IFF_LOOPBACK);
        if (interface.empty() ? usable : named)
            addresses.push_back(
                AddressText(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr));
    }
    freeifaddrs(list);
    return addresses;
}

std::vector<SearchHit> Search(const std::string& target, std::chrono::milliseconds window,
                              const std::string& interface, bool first_only) {
    std::vector<SearchHit> hits;
    std::vector<Socket> sockets;
    std::vector<std::string> locals;
    // A device may delay its answer by up to MX seconds, so MX is kept below the window where it
    // can be: 3000 ms gives 2, while 500 ms would give -1 and is raised to 1.
    const int mx = std::max(1, static_cast<int>(window.count() / 1000) - 1);
    const std::string request = BuildSearch(target, mx);
    for (const std::string& local : SearchAddresses(interface)) {
        const int fd = SearchSocket(local);
        if (fd < 0)
            continue;
        // An address whose socket cannot be made is skipped in both vectors, which keeps
        // sockets[i], locals[i] and later polled[i] on the same address.
        sockets.emplace_back(fd);
        locals.push_back(local);
        SendSearch(fd, request);
    }
    const Clock::time_point end = Clock::now() + window;
    std::vector<pollfd> polled;
    for (const Socket& socket : sockets)
        polled.push_back({socket.Fd(), POLLIN, 0});
    while (!polled.empty() && hits.size() < kMaxDevices) {
        // The time left is worked out anew each round, so a steady stream of datagrams cannot
        // stretch the window.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 ||
            poll(polled.data(), polled.size(), static_cast<int>(left.count())) <= 0)
            break;
        // One datagram is read per ready socket and round. If more are waiting, the next poll
        // returns at once for them.
        for (size_t i = 0; i < polled.size(); ++i) {
            if (!(polled[i].revents & POLLIN))
                continue;
            if (Receive(polled[i].fd, locals[i], target, &hits) && first_only)
                return hits;
        }
    }
    return hits;
}

}  // namespace upnp
