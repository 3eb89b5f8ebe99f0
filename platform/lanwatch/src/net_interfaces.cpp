/*
 * Builds a snapshot of a network interface from ioctls, ethtool and sysfs, and derives its device
 * names from its driver, bus and name. Listing and lookup by index both end in Describe; lookup by
 * device name walks the whole list. Nothing is cached, so each call reflects the kernel's state at
 * that moment and two calls may disagree.
 */
#include "net_interfaces.h"

// net/if.h before the kernel headers, which then leave its definitions alone.
#include <net/if.h>

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "win32/text.h"

namespace lanwatch {
namespace {

constexpr unsigned kArphrdEther = 1;
constexpr char16_t kInterfaceClassSuffix[] = u"#{CAC88484-7515-4C03-82E6-71A87ABAC361}";

bool SysfsExists(const std::string& name, const char* entry) {
    // The overload with an error code does not throw for file system errors; an unreadable path
    // counts as absent.
    std::error_code ignored;
    return std::filesystem::exists("/sys/class/net/" + name + "/" + entry, ignored);
}

// A socket for the interface ioctls, closed on destruction; they answer for the calling
// thread's network namespace (sysfs shows the namespace it was mounted in).
class IoctlSocket {
public:
    IoctlSocket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~IoctlSocket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    IoctlSocket(const IoctlSocket&) = delete;
    IoctlSocket& operator=(const IoctlSocket&) = delete;

    // Clears the answer first, so one ifreq can serve several requests in turn. The copy stops at
    // IFNAMSIZ - 1 bytes, which leaves the terminating zero in place. Without a socket every
    // request returns false.
    bool Ask(const std::string& name, unsigned long request, ifreq& answer) const {
        answer = ifreq{};
        std::strncpy(answer.ifr_name, name.c_str(), IFNAMSIZ - 1);
        return fd_ >= 0 && ioctl(fd_, request, &answer) == 0;
    }
    // The caller sets the command's cmd field beforehand; the kernel writes its reply into the
    // same structure, which is meaningful only when this returns true.
    template <typename Command>
    bool Ethtool(const std::string& name, Command& command) const {
        ifreq request{};
        std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
        request.ifr_data = reinterpret_cast<char*>(&command);
        return fd_ >= 0 && ioctl(fd_, SIOCETHTOOL, &request) == 0;
    }

private:
    const int fd_;
};

// The wireless extensions answer their name query only for wireless interfaces.
constexpr unsigned long kSiocGiwName = 0x8B01;

NetInterface Describe(unsigned index, const std::string& name) {
    const IoctlSocket ask;
    NetInterface described;
    described.index = index;
    described.name = name;
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    const bool hasDriver = ask.Ethtool(name, info);
    const std::u16string upper = UpperCase(Utf8ToUtf16(name));
    // The driver name is a fixed-size array, so its length is bounded by strnlen. For "eth0" with
    // a bus address the result is NET\ETH0 and the device name starts with NET#ETH0#; when the
    // driver query fails, the name falls under ROOT\NET.
    if (hasDriver && std::string(info.driver, strnlen(info.driver, sizeof info.driver)) == "veth") {
        described.instanceId = u"VETH\\" + upper;
    } else if (hasDriver && info.bus_info[0] != '\0') {
        described.instanceId = u"NET\\" + upper;  // a device on a bus of the host
    } else {
        described.instanceId = u"ROOT\\NET\\" + upper;  // made by software
    }
    described.dosName = described.instanceId;
    std::replace(described.dosName.begin(), described.dosName.end(), u'\\', u'#');
    described.dosName += kInterfaceClassSuffix;
    ifreq answer{};
    described.ethernet =
        ask.Ask(name, SIOCGIFHWADDR, answer) && answer.ifr_hwaddr.sa_family == kArphrdEther;
    // Sysfs may show another namespace than the ioctls do, so the wireless ioctl is asked when
    // neither entry exists.
    described.wireless = SysfsExists(name, "wireless") || SysfsExists(name, "phy80211") ||
                         ask.Ask(name, kSiocGiwName, answer);
    described.up = ask.Ask(name, SIOCGIFFLAGS, answer) && (answer.ifr_flags & IFF_UP) != 0;
    ethtool_value link{};
    link.cmd = ETHTOOL_GLINK;
    // An interface that is down has no carrier by definition here and is not asked for its link
    // state.
    described.carrier = described.up && ask.Ethtool(name, link) && link.data != 0;
    return described;
}

}  // namespace

std::u16string UpperCase(std::u16string_view text) {
    std::u16string upper(text);
    for (char16_t& unit : upper) {
        if (unit >= u'a' && unit <= u'z') {
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        }
    }
    return upper;
}

std::vector<NetInterface> ListInterfaces() {
    std::vector<NetInterface> found;
    struct if_nameindex* names = ::if_nameindex();
    if (names == nullptr) {
        return found;
    }
    // The array ends with an entry of index 0. Describe copies each name, so the array can be
    // freed after the loop.
    for (const struct if_nameindex* entry = names; entry->if_index != 0; ++entry) {
        found.push_back(Describe(entry->if_index, entry->if_name));
    }
    if_freenameindex(names);
    std::sort(found.begin(), found.end(),
              [](const NetInterface& a, const NetInterface& b) { return a.index < b.index; });
    return found;
}

std::optional<NetInterface> FindInterface(unsigned index) {
    char name[IF_NAMESIZE] = {};
    // Fails when no interface has the index, also when it went away since the caller learned of
    // it.
    if (if_indextoname(index, name) == nullptr) {
        return std::nullopt;
    }
    return Describe(index, name);
}

std::optional<NetInterface> FindByDosName(std::u16string_view dosName) {
    const std::u16string wanted = UpperCase(dosName);
    // Interfaces come in order of index, so if "eth0" and "ETH0" both exist and share a device
    // name, the lower index wins.
    for (const NetInterface& candidate : ListInterfaces()) {
        if (UpperCase(candidate.dosName) == wanted) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace lanwatch
