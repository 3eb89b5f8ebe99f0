// rtnetlink's link messages of the process's network namespace, read on a thread of its own: an
// Ethernet-type interface that appears, goes, gains or loses its carrier is reported by the
// NDIS status class of the change and the interface's name. Destruction stops the thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <thread>

namespace lanwatch {

class LinkWatcher {
public:
    using Report = std::function<void(const char16_t* ndisClass, const std::string& interface)>;

    // Started() is false when the netlink socket cannot be opened.
    explicit LinkWatcher(Report report);
    ~LinkWatcher();
    LinkWatcher(const LinkWatcher&) = delete;
    LinkWatcher& operator=(const LinkWatcher&) = delete;

    bool Started() const { return thread_.joinable(); }
    bool IsWatcherThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Run();
    void Take(const char* message, size_t size);

    const Report report_;
    int socket_ = -1;
    int stop_ = -1;                // eventfd
    std::map<int, bool> carrier_;  // interface index -> carrier; the watcher thread's own
    std::thread thread_;
};

inline constexpr char16_t kMediaConnectClass[] = u"MSNdis_StatusMediaConnect";
inline constexpr char16_t kMediaDisconnectClass[] = u"MSNdis_StatusMediaDisconnect";
inline constexpr char16_t kArrivalClass[] = u"MSNdis_NotifyAdapterArrival";
inline constexpr char16_t kRemovalClass[] = u"MSNdis_NotifyAdapterRemoval";

}  // namespace lanwatch
