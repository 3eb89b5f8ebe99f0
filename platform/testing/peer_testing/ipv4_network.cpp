/*
 * Gives both ends of the link their addresses and multicast routes with `ip`, then moves the
 * calling thread into the station's namespace until destruction. The steps stop at the first
 * failure, which leaves the thread where it was and Ready false.
 */
#include "peer_testing/ipv4_network.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <thread>

#include "peer_testing/child_process.h"

namespace krltest {
namespace {

bool EnterNamespace(const std::string& name) {
    const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // setns moves only the calling thread, not the whole process.
    const bool entered = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return entered;
}

}  // namespace

Ipv4PeerNetwork::Ipv4PeerNetwork(const PeerNetwork& network) : network_(network) {
    const std::string& ap = network.ApNamespace();
    const std::string& station = network.StationNamespace();
    const bool configured =
        network.Ready() &&
        RunCommand({"ip", "-n", ap, "addr", "add", std::string(kApAddress) + "/24", "dev",
                    network.ApInterface()}) == 0 &&
        RunCommand({"ip", "-n", ap, "addr", "add", std::string(kOtherApAddress) + "/24", "dev",
                    network.ApInterface()}) == 0 &&
        RunCommand({"ip", "-n", station, "addr", "add", std::string(kStationAddress) + "/24", "dev",
                    network.StationInterface()}) == 0 &&
        RunCommand({"ip", "-n", ap, "route", "add", "239.0.0.0/8", "dev", network.ApInterface()}) ==
            0 &&
        RunCommand({"ip", "-n", station, "route", "add", "239.0.0.0/8", "dev",
                    network.StationInterface()}) == 0;
    if (!configured)
        return;
    // Opened before the move, as the way back. The path goes through thread-self because threads
    // can differ in their namespace.
    home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ready_ = home_ >= 0 && EnterNamespace(station);
}

Ipv4PeerNetwork::~Ipv4PeerNetwork() {
    if (home_ < 0)
        return;
    // Acts on the thread that runs the destructor, so that must be the constructing thread.
    setns(home_, CLONE_NEWNET);
    close(home_);
}

void Ipv4PeerNetwork::InApNamespace(const std::function<void()>& work) const {
    // The worker ends after its work, so the caller never leaves the station's namespace. If
    // entering fails, `work` is not run.
    std::thread worker([&] {
        if (EnterNamespace(network_.ApNamespace()))
            work();
    });
    worker.join();
}

}  // namespace krltest
