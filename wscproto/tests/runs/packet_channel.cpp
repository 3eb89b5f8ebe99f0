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
        if (nsFd < 0) return;
        if (setns(nsFd, CLONE_NEWNET) == 0) {
            int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_PAE));
            sockaddr_ll address{};
            address.sll_family = AF_PACKET;
            address.sll_protocol = htons(ETH_P_PAE);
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
    : m_recorder(recorder),
      m_socket(OpenEapolSocket(networkNamespace, interfaceName)),
      m_stopEvent(eventfd(0, EFD_CLOEXEC)) {}

PacketChannel::~PacketChannel() {
    Detach();
    if (m_socket >= 0) close(m_socket);
    if (m_stopEvent >= 0) close(m_stopEvent);
}

void PacketChannel::Attach(ISupplicant* supplicant) {
    m_receiver = std::thread([this, supplicant] { ReceiveLoop(supplicant); });
}

void PacketChannel::Detach() {
    if (!m_receiver.joinable()) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(m_stopEvent, &one, sizeof(one));
    m_receiver.join();
}

void PacketChannel::ReceiveLoop(ISupplicant* supplicant) {
    pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_stopEvent, POLLIN, 0}};
    BYTE frame[2048];
    while (poll(fds, 2, -1) >= 0 && (fds[1].revents & POLLIN) == 0) {
        if ((fds[0].revents & POLLIN) == 0) continue;
        sockaddr_ll from{};
        socklen_t fromLength = sizeof(from);
        ssize_t n = recvfrom(m_socket, frame, sizeof(frame), 0, reinterpret_cast<sockaddr*>(&from),
                             &fromLength);
        if (n > 0 && from.sll_pkttype != PACKET_OUTGOING) {
            supplicant->PacketReceived(frame, static_cast<UINT>(n));
        }
    }
}

INT PacketChannel::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    return m_recorder.OnEvent(kind, code, data, length);
}

bool PacketChannel::SendPacket(const BYTE* frame, UINT length, UINT) {
    m_framesSent.fetch_add(1);
    return send(m_socket, frame, length, 0) == static_cast<ssize_t>(length);
}

}  // namespace wsctest
