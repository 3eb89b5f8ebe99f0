/*
 * Turns the kernel's link messages into reports of Ethernet-type interfaces that arrive, leave, or
 * gain or lose their carrier. The constructor joins the link group, asks for a dump of the present
 * links and starts a thread. On it, Run waits for the socket and passes what it receives to Take,
 * which compares each message with the carrier remembered for that interface index and calls the
 * report function there. The destructor wakes the thread through the eventfd and joins it before
 * closing the descriptors.
 */
#include "link_watcher.h"

// net/if.h before the kernel headers, which then leave its definitions alone.
#include <net/if.h>

#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace lanwatch {
namespace {

constexpr size_t kReceiveRoom = 16384;

// The interface name of a link message (IFLA_IFNAME), empty when it has none.
std::string LinkName(const nlmsghdr* header) {
    // The caller must have checked that the message holds a whole ifinfomsg, as Take does; the
    // attribute space is computed from the header's length.
    const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
    int remaining = static_cast<int>(IFLA_PAYLOAD(header));
    for (const rtattr* attribute = IFLA_RTA(info); RTA_OK(attribute, remaining);
         attribute = RTA_NEXT(attribute, remaining)) {
        if (attribute->rta_type == IFLA_IFNAME && RTA_PAYLOAD(attribute) > 0) {
            const char* name = static_cast<const char*>(RTA_DATA(attribute));
            // strnlen keeps the read inside the attribute if no zero ends the name.
            return std::string(name, strnlen(name, RTA_PAYLOAD(attribute)));
        }
    }
    return {};
}

}  // namespace

LinkWatcher::LinkWatcher(Report report) : report_(std::move(report)) {
    socket_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    stop_ = eventfd(0, EFD_CLOEXEC);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK;
    // On failure no thread starts and nothing is reported; the destructor still closes whichever
    // descriptor was opened.
    if (socket_ < 0 || stop_ < 0 ||
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return;
    }
    // A dump of the present links sets their carriers without a report, so that only changes
    // are reported.
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.info.ifi_family = AF_UNSPEC;
    // The socket has already joined the link group, so a change during the dump is queued behind
    // it or among it.
    send(socket_, &request, request.header.nlmsg_len, 0);
    thread_ = std::thread([this] { Run(); });
}

LinkWatcher::~LinkWatcher() {
    if (thread_.joinable()) {
        // An eventfd takes an 8-byte count, and a nonzero one makes it readable, which ends the
        // poll in Run.
        const uint64_t one = 1;
        (void)!write(stop_, &one, sizeof one);
        thread_.join();
    }
    if (socket_ >= 0) {
        close(socket_);
    }
    if (stop_ >= 0) {
        close(stop_);
    }
}

void LinkWatcher::Run() {
    std::vector<char> buffer(kReceiveRoom);
    pollfd waits[] = {{stop_, POLLIN, 0}, {socket_, POLLIN, 0}};
    while (poll(waits, 2, -1) >= 0 && (waits[0].revents & POLLIN) == 0) {
        if ((waits[1].revents & POLLIN) == 0) {
            continue;
        }
        // MSG_DONTWAIT keeps the thread from blocking here, where it could not notice the stop
        // event.
        const ssize_t received = recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (received > 0) {
            Take(buffer.data(), static_cast<size_t>(received));
        }
    }
}

void LinkWatcher::Take(const char* message, size_t size) {
    // Each message's length is checked against what was received before it is read.
    for (size_t offset = 0; size - offset >= sizeof(nlmsghdr);) {
        const auto* header = reinterpret_cast<const nlmsghdr*>(message + offset);
        if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > size - offset) {
            return;
        }
        // The aligned step can pass the end: a last message of 33 bytes aligns to 36. The minimum
        // holds offset at size, so size - offset cannot wrap round.
        offset = std::min(size, offset + NLMSG_ALIGN(header->nlmsg_len));
        const bool added = header->nlmsg_type == RTM_NEWLINK;
        if ((!added && header->nlmsg_type != RTM_DELLINK) ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) {
            continue;
        }
        const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
        if (info->ifi_type != ARPHRD_ETHER) {
            continue;
        }
        // The parts of a dump carry NLM_F_MULTI, which tells them from notices of a change.
        const bool dump = (header->nlmsg_flags & NLM_F_MULTI) != 0;
        const std::string name = LinkName(header);
        const bool carrier = added && (info->ifi_flags & IFF_LOWER_UP) != 0;
        const auto known = carrier_.find(info->ifi_index);
        if (!added) {
            // Forgotten so that a later link with this index counts as an arrival.
            carrier_.erase(info->ifi_index);
            report_(kRemovalClass, name);
            continue;
        }
        if (dump) {
            carrier_[info->ifi_index] = carrier;
            continue;
        }
        // The arrival is reported before the carrier, so an interface that appears with its
        // carrier up gives two reports in that order.
        if (known == carrier_.end()) {
            carrier_[info->ifi_index] = carrier;
            report_(kArrivalClass, name);
            if (carrier) {
                report_(kMediaConnectClass, name);
            }
        } else if (known->second != carrier) {
            // Reached only when the carrier differs; a notice about some other property of a known
            // link reports nothing.
            known->second = carrier;
            report_(carrier ? kMediaConnectClass : kMediaDisconnectClass, name);
        }
    }
}

}  // namespace lanwatch
