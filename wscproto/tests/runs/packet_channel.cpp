/*
 * Carries EAPOL frames between a run and a network interface over one packet socket. Attach starts
 * a thread that polls the socket and passes incoming frames to PacketReceived, while SendPacket
 * writes to the same socket on its caller's thread. An eventfd polled beside the socket lets
 * Detach wake that thread and join it. The supplicant given to Attach must therefore live until
 * Detach returns.
 */
#include "packet_channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wsctest {
namespace {

// A packet socket for EAPOL bound to the interface inside the namespace. The socket keeps the
// namespace it was made in, so a helper thread enters the namespace, makes it and ends.
int OpenEapolSocket(const std::string& networkNamespace, const std::string& interfaceName) {
    int result = -1;
    std::thread opener([&] {
        int nsFd = open(("/run/netns/" + networkNamespace).c_str(), O_RDONLY | O_CLOEXEC);
        if (nsFd < 0)
            return;
        // setns moves only the calling thread, so the thread that constructs the channel stays in
        // its own namespace.
        if (setns(nsFd, CLONE_NEWNET) == 0) {
            int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_PAE));
            sockaddr_ll address{};
            address.sll_family = AF_PACKET;
            address.sll_protocol = htons(ETH_P_PAE);
            // The name is looked up in the current namespace, so this must follow setns. An
            // unknown name gives 0, which is rejected below because binding to index 0 would match
            // every interface.
            address.sll_ifindex = static_cast<int>(if_nametoindex(interfaceName.c_str()));
            if (fd >= 0 && address.sll_ifindex != 0 &&
                bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
                result = fd;
            } else if (fd >= 0) {
                close(fd);
            }
        }
        close(nsFd);
    });
    opener.join();
    return result;
}

}  // namespace

PacketChannel::PacketChannel(const std::string& networkNamespace, const std::string& interfaceName,
                             RunRecorder& recorder)
    : recorder_(recorder),
      socket_(OpenEapolSocket(networkNamespace, interfaceName)),
      stop_event_(eventfd(0, EFD_CLOEXEC)) {}

// The receive thread must end before the descriptors it polls are closed.
PacketChannel::~PacketChannel() {
    Detach();
    if (socket_ >= 0)
        close(socket_);
    if (stop_event_ >= 0)
        close(stop_event_);
}

// Meant for one use per channel: assigning over a running thread terminates the program, and the
// stop event stays signalled after Detach.
void PacketChannel::Attach(ISupplicant* supplicant) {
    receiver_ = std::thread([this, supplicant] { ReceiveLoop(supplicant); });
}

void PacketChannel::Detach() {
    if (!receiver_.joinable())
        return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(stop_event_, &one, sizeof(one));
    receiver_.join();
}

void PacketChannel::ReceiveLoop(ISupplicant* supplicant) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_event_, POLLIN, 0}};
    BYTE frame[2048];
    // Without a timeout, only a frame or the stop event wakes the poll. The stop event is tested
    // first, so frames still queued at that moment are not delivered.
    while (poll(fds, 2, -1) >= 0 && (fds[1].revents & POLLIN) == 0) {
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        sockaddr_ll from{};
        socklen_t fromLength = sizeof(from);
        ssize_t n = recvfrom(socket_, frame, sizeof(frame), 0, reinterpret_cast<sockaddr*>(&from),
                             &fromLength);
        // Frames marked outgoing leave through this interface, so they are not handed back to the
        // run as received.
        if (n > 0 && from.sll_pkttype != PACKET_OUTGOING) {
            supplicant->PacketReceived(frame, static_cast<UINT>(n));
        }
    }
}

INT PacketChannel::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    return recorder_.OnEvent(kind, code, data, length);
}

bool PacketChannel::SendPacket(const BYTE* frame, UINT length, UINT) {
    // Counted before sending, so failed sends are included in FramesSent.
    frames_sent_.fetch_add(1);
    return send(socket_, frame, length, 0) == static_cast<ssize_t>(length);
}

}  // namespace wsctest
