// Joining hostapd's network by PIN, measured like with like: the example setup application
// krl_join (our whole stack, through CoCreateInstance) beside wpa_supplicant's wired enrollee,
// each a process of its own started in the station's namespace, each run against a fresh veth
// pair and a fresh hostapd, in interleaved rounds (the side that goes first alternates).
//
// Packet times come from a capture on the station's veth (kernel timestamps of frames sent and
// received there), so both sides are timed at the same point: EAPOL-Start to M8 received,
// EAPOL-Start to WSC_Done sent, and each turnaround (a message of hostapd's to the answer). The
// process's CPU (the sum over its threads) is read when EAPOL-Start leaves (start-up) and when
// hostapd's EAP-Failure arrives (the exchange is the difference), its RssAnon at the EAP-Failure.
// The report gives each figure's median per side, the ratio of the medians, and the goals.
// Needs root. Usage: bench_pairapi_join [--rounds N] (default 7) [--frames] (each run's frames).
#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pairapi_testing/engine_test_support.h"
#include "peer_testing/child_process.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/peer_network.h"
#include "peer_testing/wpa_supplicant_peer.h"

namespace {

constexpr const char* kPin = "12345670";
constexpr auto kRunLimit = std::chrono::seconds(30);

// What a captured EAPOL frame is.
enum class Frame {
    EapolStart,
    IdentityRequest,
    IdentityResponse,
    WscStart,
    Message,
    Done,
    Failure
};

struct Captured {
    double ms;  // kernel timestamp
    bool sent;  // by the station
    Frame kind;
    int message;  // Message Type (M1 = 4 ... M8 = 12) of a WSC_MSG, else 0
};

// The Message Type attribute (0x1022) of a WSC message body; 0 when it has none.
int MessageType(const uint8_t* body, size_t length) {
    for (size_t at = 0; at + 4 <= length;) {
        const unsigned type = body[at] << 8 | body[at + 1];
        const size_t size = static_cast<size_t>(body[at + 2] << 8 | body[at + 3]);
        if (at + 4 + size > length)
            return 0;
        if (type == 0x1022 && size == 1)
            return body[at + 4];
        at += 4 + size;
    }
    return 0;
}

// Classifies an Ethernet frame; none for anything but the frames measured.
std::optional<Captured> Classify(const uint8_t* frame, size_t length, bool sent, double ms) {
    constexpr size_t kEapol = 14;
    if (length < kEapol + 4 || frame[12] != 0x88 || frame[13] != 0x8E)
        return std::nullopt;
    const uint8_t* eapol = frame + kEapol;
    if (eapol[1] == 1)
        return Captured{ms, sent, Frame::EapolStart, 0};
    if (eapol[1] != 0 || length < kEapol + 8)
        return std::nullopt;
    const uint8_t* eap = eapol + 4;
    const size_t eap_length = std::min<size_t>(eap[2] << 8 | eap[3], length - kEapol - 4);
    if (eap[0] == 4)
        return Captured{ms, sent, Frame::Failure, 0};
    if ((eap[0] != 1 && eap[0] != 2) || eap_length < 5)
        return std::nullopt;
    if (eap[4] == 1)
        return Captured{ms, sent, eap[0] == 1 ? Frame::IdentityRequest : Frame::IdentityResponse,
                        0};
    // Expanded type: vendor 00 37 2A, type 1, then opcode, flags and (flag 0x02) a length.
    if (eap[4] != 254 || eap_length < 14)
        return std::nullopt;
    const uint8_t opcode = eap[12];
    const size_t body = 14 + ((eap[13] & 0x02) != 0 ? 2 : 0);
    if (opcode == 1)
        return Captured{ms, sent, Frame::WscStart, 0};
    if (opcode == 5)
        return Captured{ms, sent, Frame::Done, 0};
    if (opcode == 4 && eap_length > body)
        return Captured{ms, sent, Frame::Message, MessageType(eap + body, eap_length - body)};
    return std::nullopt;
}

// A process's CPU time (the sum over its threads, in ms) and RssAnon (kB).
struct ProcessSample {
    double cpu_ms = NAN;
    double rss_anon_kb = NAN;
};

ProcessSample Sample(pid_t pid) {
    ProcessSample sample;
    const std::string base = "/proc/" + std::to_string(pid);
    if (DIR* tasks = opendir((base + "/task").c_str())) {
        double ns = 0;
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream stat(base + "/task/" + entry->d_name + "/schedstat");
            double run_ns = 0;
            if (stat >> run_ns)
                ns += run_ns;
        }
        closedir(tasks);
        sample.cpu_ms = ns / 1e6;
    }
    std::ifstream status(base + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("RssAnon:", 0) == 0)
            sample.rss_anon_kb = std::atof(line.c_str() + 8);
    }
    return sample;
}

// Captures the EAPOL frames of the station's veth on a thread of its own (inside the station's
// namespace), and samples the measured process when EAPOL-Start leaves and when EAP-Failure
// arrives.
class Capture {
public:
    explicit Capture(const krltest::PeerNetwork& network)
        : thread_([this, ns = network.StationNamespace(), iface = network.StationInterface()] {
              Run(ns, iface);
          }) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ready_; });
    }
    ~Capture() {
        stop_ = true;
        thread_.join();
    }

    bool Ready() const { return socket_ >= 0; }
    void Watch(pid_t pid) { pid_ = pid; }
    // Waits until hostapd's EAP-Failure has been captured.
    bool WaitForEnd(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return ended_; });
    }
    std::vector<Captured> Frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    ProcessSample AtStart() {
        std::lock_guard lock(mutex_);
        return at_start_;
    }
    ProcessSample AtEnd() {
        std::lock_guard lock(mutex_);
        return at_end_;
    }

private:
    void Run(const std::string& ns, const std::string& iface) {
        Open(ns, iface);
        {
            std::lock_guard lock(mutex_);
            ready_ = true;
        }
        changed_.notify_all();
        if (socket_ < 0)
            return;
        while (!stop_) {
            pollfd readable{socket_, POLLIN, 0};
            if (poll(&readable, 1, 50) == 1)
                Receive();
        }
        close(socket_);
    }

    void Open(const std::string& ns, const std::string& iface) {
        const int ns_fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns_fd < 0 || setns(ns_fd, CLONE_NEWNET) != 0) {
            if (ns_fd >= 0)
                close(ns_fd);
            return;
        }
        close(ns_fd);
        const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        const int on = 1;
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_ALL);
        address.sll_ifindex = static_cast<int>(if_nametoindex(iface.c_str()));
        if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
            bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0)
                close(fd);
            return;
        }
        socket_ = fd;
    }

    void Receive() {
        uint8_t frame[2048];
        alignas(cmsghdr) char control[256];
        sockaddr_ll from{};
        iovec data{frame, sizeof frame};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t length = recvmsg(socket_, &message, MSG_DONTWAIT);
        if (length <= 0)
            return;
        double ms = NAN;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp;
                std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                ms = static_cast<double>(stamp.tv_sec) * 1e3 +
                     static_cast<double>(stamp.tv_nsec) / 1e6;
            }
        }
        const auto captured =
            Classify(frame, static_cast<size_t>(length), from.sll_pkttype == PACKET_OUTGOING, ms);
        if (!captured)
            return;
        const pid_t pid = pid_.load();
        const bool start = captured->sent && captured->kind == Frame::EapolStart;
        const bool end = !captured->sent && captured->kind == Frame::Failure;
        const ProcessSample sample = (start || end) && pid > 0 ? Sample(pid) : ProcessSample{};
        {
            std::lock_guard lock(mutex_);
            frames_.push_back(*captured);
            if (start)
                at_start_ = sample;
            if (end && !ended_) {
                at_end_ = sample;
                ended_ = true;
            }
        }
        changed_.notify_all();
    }

    std::atomic<bool> stop_{false};
    std::atomic<pid_t> pid_{-1};
    int socket_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;               // guarded by mutex_
    bool ended_ = false;               // guarded by mutex_
    std::vector<Captured> frames_;     // guarded by mutex_
    ProcessSample at_start_, at_end_;  // guarded by mutex_
    std::thread thread_;
};

// The figures of one run, by name, in report order.
using Figures = std::vector<std::pair<std::string, double>>;

// The time of the first frame after `from` (ms) that matches; NaN when there is none.
double FirstAfter(const std::vector<Captured>& frames, double from,
                  const std::function<bool(const Captured&)>& match) {
    for (const Captured& frame : frames) {
        if (frame.ms >= from && match(frame))
            return frame.ms;
    }
    return NAN;
}

// With --frames: each run's captured frames, relative to the first.
bool g_print_frames = false;

void PrintFrames(const char* side, const std::vector<Captured>& frames) {
    static const char* const kKinds[] = {
        "EAPOL-Start", "identity request", "identity", "WSC_Start", "M", "WSC_Done", "EAP-Failure"};
    std::fprintf(stderr, "%s:\n", side);
    for (const Captured& frame : frames) {
        std::fprintf(stderr, "  %9.3f ms %s %s", frame.ms - frames.front().ms,
                     frame.sent ? "sent    " : "received", kKinds[static_cast<int>(frame.kind)]);
        static const char* const kMessages[] = {"1", "2", "2D", "3", "4", "5", "6", "7", "8"};
        if (frame.kind == Frame::Message && frame.message >= 4 && frame.message <= 12)
            std::fprintf(stderr, "%s", kMessages[frame.message - 4]);
        std::fprintf(stderr, "\n");
    }
}

Figures Measure(const std::vector<Captured>& frames, const ProcessSample& start,
                const ProcessSample& end) {
    auto is = [](bool sent, Frame kind, int message = 0) {
        return [=](const Captured& f) {
            return f.sent == sent && f.kind == kind && f.message == message;
        };
    };
    // EAPOL-Start: the last one the station sent before hostapd's first identity request.
    const double request = FirstAfter(frames, -INFINITY, is(false, Frame::IdentityRequest));
    double eapol_start = NAN;
    for (const Captured& frame : frames) {
        if (frame.sent && frame.kind == Frame::EapolStart && !(frame.ms > request))
            eapol_start = frame.ms;
    }
    auto turnaround = [&](const std::function<bool(const Captured&)>& in,
                          const std::function<bool(const Captured&)>& out) {
        const double received = FirstAfter(frames, eapol_start, in);
        return FirstAfter(frames, received, out) - received;
    };
    const double m8 = FirstAfter(frames, eapol_start, is(false, Frame::Message, 12));
    const double done = FirstAfter(frames, eapol_start, is(true, Frame::Done));
    return {
        {"EAPOL-Start -> M8 received (ms)", m8 - eapol_start},
        {"EAPOL-Start -> WSC_Done sent (ms)", done - eapol_start},
        {"identity request -> identity (ms)",
         turnaround(is(false, Frame::IdentityRequest), is(true, Frame::IdentityResponse))},
        {"WSC_Start -> M1 (ms)",
         turnaround(is(false, Frame::WscStart), is(true, Frame::Message, 4))},
        {"M2 -> M3 (ms)", turnaround(is(false, Frame::Message, 5), is(true, Frame::Message, 7))},
        {"M4 -> M5 (ms)", turnaround(is(false, Frame::Message, 8), is(true, Frame::Message, 9))},
        {"M6 -> M7 (ms)", turnaround(is(false, Frame::Message, 10), is(true, Frame::Message, 11))},
        {"M8 -> WSC_Done (ms)", turnaround(is(false, Frame::Message, 12), is(true, Frame::Done))},
        {"start-up CPU (ms)", start.cpu_ms},
        {"exchange CPU (ms)", end.cpu_ms - start.cpu_ms},
        {"RssAnon (kB)", end.rss_anon_kb},
    };
}

// One fresh network with hostapd's registrar waiting for the PIN.
struct TestBed {
    krltest::PeerNetwork network{"b"};
    krltest::ApNetwork ap;
    krltest::HostapdPeer hostapd{network, ap};
    bool Ready() { return network.Ready() && hostapd.Ready() && hostapd.WpsPin(kPin); }
};

// Where krl_join finds the registry and the simulated driver; the server is registered once, as
// an installer would, so each run starts as a setup application does on an installed system.
class OurSide {
public:
    OurSide() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "krl-join-bench.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        directory_ = pattern;
        setenv("KRL_REGISTRY_DB", (directory_ / "registry.db").c_str(), 1);
        setenv("KRL_DRIVER_CONFIG", (directory_ / "driver.conf").c_str(), 1);
        setenv("KRL_DRIVER_LIBRARY", KRL_SIMDRIVER_LIBRARY, 1);
        void* server = dlopen(KRL_PAIRAPI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        auto* register_server =
            server ? reinterpret_cast<HRESULT (*)()>(dlsym(server, "DllRegisterServer")) : nullptr;
        registered_ = register_server && register_server() == S_OK;
    }
    ~OurSide() {
        if (!directory_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(directory_, ignored);
        }
    }
    bool Ready() const { return registered_; }

    // Starts krl_join in the station's namespace; its pid, or -1.
    pid_t Start(const TestBed& bed) {
        ScElement sc;
        std::ofstream(directory_ / "driver.conf")
            << "device ZUZORERI\n"
            << EngineAdapterSection(krltest::MacText(krltest::RandomMacAddress()),
                                    bed.network.StationInterface(), bed.network.StationNamespace())
            << AccessPointSection(krltest::MacText(bed.network.ApMac()), bed.ap.ssid, &sc);
        return krltest::SpawnCommand({"ip", "netns", "exec", bed.network.StationNamespace(),
                                      KRL_JOIN_PROGRAM, "--pin", kPin, "--timeout", "30"},
                                     directory_ / "krl_join.log");
    }

private:
    std::filesystem::path directory_;
    bool registered_ = false;
};

std::optional<Figures> OurRun(OurSide& side) {
    TestBed bed;
    if (!bed.Ready())
        return std::nullopt;
    Capture capture(bed.network);
    if (!capture.Ready())
        return std::nullopt;
    const pid_t pid = side.Start(bed);
    capture.Watch(pid);
    const bool ended = pid > 0 && capture.WaitForEnd(kRunLimit);
    krltest::StopProcess(pid);
    if (!ended)
        return std::nullopt;
    if (g_print_frames)
        PrintFrames("krl_join", capture.Frames());
    return Measure(capture.Frames(), capture.AtStart(), capture.AtEnd());
}

std::optional<Figures> ReferenceRun() {
    TestBed bed;
    if (!bed.Ready())
        return std::nullopt;
    Capture capture(bed.network);
    if (!capture.Ready())
        return std::nullopt;
    krltest::WpaSupplicantPeer wpa_supplicant(bed.network, kPin, false);
    capture.Watch(wpa_supplicant.Pid());
    if (!capture.WaitForEnd(kRunLimit))
        return std::nullopt;
    if (g_print_frames)
        PrintFrames("wpa_supplicant", capture.Frames());
    return Measure(capture.Frames(), capture.AtStart(), capture.AtEnd());
}

double Median(std::vector<double> values) {
    std::erase_if(values, [](double v) { return std::isnan(v); });
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The goal of a figure as a bound on the ratio ours / wpa_supplicant's; 0 when it has none.
double Goal(const std::string& name) {
    if (name.rfind("EAPOL-Start -> M8", 0) == 0 || name == "exchange CPU (ms)")
        return 1.0;
    if (name == "M2 -> M3 (ms)" || name == "M4 -> M5 (ms)" || name == "M6 -> M7 (ms)" ||
        name == "identity request -> identity (ms)" || name == "WSC_Start -> M1 (ms)" ||
        name == "M8 -> WSC_Done (ms)")
        return 1.5;
    if (name == "start-up CPU (ms)")
        return 2.0;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--frames") == 0)
            g_print_frames = true;
    }
    if (geteuid() != 0) {
        std::fprintf(stderr, "bench_pairapi_join: needs root (network namespaces, hostapd)\n");
        return 1;
    }
    OurSide ours;
    if (!ours.Ready()) {
        std::fprintf(stderr, "bench_pairapi_join: the setup API could not be registered\n");
        return 1;
    }
    std::map<std::string, std::vector<double>> our_values, reference_values;
    std::vector<std::string> names;
    int failed = 0;
    auto keep = [&](const std::optional<Figures>& figures,
                    std::map<std::string, std::vector<double>>& values) {
        if (!figures) {
            ++failed;
            return;
        }
        for (const auto& [name, value] : *figures) {
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
            values[name].push_back(value);
        }
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            keep(OurRun(ours), our_values);
            keep(ReferenceRun(), reference_values);
        } else {
            keep(ReferenceRun(), reference_values);
            keep(OurRun(ours), our_values);
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }
    std::printf("%d interleaved rounds (%d runs failed); medians\n", rounds, failed);
    std::printf("%-36s %10s %14s %8s  %s\n", "figure", "krl_join", "wpa_supplicant", "ratio",
                "goal");
    for (const std::string& name : names) {
        const double our = Median(our_values[name]);
        const double reference = Median(reference_values[name]);
        const double ratio = our / reference;
        const double goal = Goal(name);
        char verdict[32] = "-";
        if (goal != 0)
            std::snprintf(verdict, sizeof verdict, "<= %.1f %s", goal,
                          ratio <= goal ? "met" : "MISSED");
        std::printf("%-36s %10.3f %14.3f %8.2f  %s\n", name.c_str(), our, reference, ratio,
                    verdict);
    }
    return failed == 0 ? 0 : 1;
}
