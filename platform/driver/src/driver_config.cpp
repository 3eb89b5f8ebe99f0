// The configuration file parser.
#include "driver/driver_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/bssid_list.h"
#include "driver/regulatory.h"
#include "driverif/channel_protocol.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace driver {
namespace {

// The carriage return counts as a blank so that lines ending in CR LF parse like those ending in
// LF, which getline already removes.
constexpr std::string_view kBlanks = " \t\r";
// A configuration file is small; anything larger is refused unread.
constexpr off_t kMaxConfigBytes = 1 << 20;
// Error messages quote the file's bytes: at most this many bytes of a message are shown.
constexpr size_t kShownErrorBytes = 400;

// The message as it may go to a terminal: bytes outside printable ASCII as \xHH, cut after
// kShownErrorBytes with "...".
std::string Shown(std::string_view message) {
    std::string shown;
    for (const char c : message) {
        // The length is tested before each byte, so an escape may overrun the limit a little: with
        // 399 bytes shown, one more escape makes 403, and then the dots follow.
        if (shown.size() >= kShownErrorBytes) {
            shown += "...";
            break;
        }
        // Without the unsigned cast a byte such as 0xE9 could be negative, and the shift below
        // would give a wrong index into kDigits; with it the byte becomes \xE9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            shown += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
        }
    }
    return shown;
}

// A read-only descriptor, closed with the object.
struct OpenFile {
    // O_CLOEXEC keeps the descriptor from leaking into a program the process may start while the
    // file is open.
    explicit OpenFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0)
            close(fd);
    }
    // A copy would close the same descriptor a second time, by then perhaps in use for another
    // file.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

// The whole file, or none with `error` saying why (not a regular file, too large, unreadable).
std::optional<std::string> ReadConfigFile(const std::string& path, std::string& error) {
    // The checks use fstat on the open descriptor, not the path, so they describe the very file
    // that is read even if the path is replaced meanwhile.
    const OpenFile file(path);
    struct stat status {};
    if (file.fd < 0 || fstat(file.fd, &status) != 0) {
        error = "cannot be read";
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "is not a regular file";
        return std::nullopt;
    }
    // Tested before the buffer is allocated, so the file's size cannot force a large allocation. A
    // file of exactly 1048576 bytes still passes.
    if (status.st_size > kMaxConfigBytes) {
        error = "is larger than " + std::to_string(kMaxConfigBytes) + " bytes";
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(status.st_size), '\0');
    size_t done = 0;
    // A read may return fewer bytes than asked, hence the loop. EINTR is retried; a result of 0
    // means the file shrank after fstat and is an error, as the rest of the text would otherwise
    // stay zero bytes. An empty file skips the loop and gives an empty text.
    while (done < text.size()) {
        const ssize_t got = read(file.fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = "cannot be read";
            return std::nullopt;
        }
        done += static_cast<size_t>(got);
    }
    return text;
}

// Returns a view into the argument, so the caller's buffer must outlive the result. Text made of
// blanks alone gives an empty view.
std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Splits off the first word; the rest is trimmed.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
    // Expects text without leading blanks, or the first word comes out empty; the parser passes
    // trimmed text. "rssi   -60" gives "rssi" and "-60".
    size_t end = text.find_first_of(kBlanks);
    if (end == std::string_view::npos)
        return {text, {}};
    return {text.substr(0, end), Trim(text.substr(end))};
}

// Decimal, or hexadecimal after "0x"; no sign, nothing after the digits.
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t max) {
    int base = 10;
    // A bare "0x" is too short for this branch and is read as decimal, where it fails because 'x'
    // is left over after the 0. A leading zero alone does not change the base: "017" is 17.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    // from_chars reports a value beyond 64 bits as an error instead of wrapping, and takes no
    // minus sign for an unsigned type; the caller's own limit is the comparison with max.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint8_t> HexByte(std::string_view text) {
    uint8_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The end must lie after both characters, since from_chars stops quietly at the first
    // non-digit: "1g" would otherwise pass as 1.
    if (text.size() != 2 || error != std::errc() || end != text.data() + 2)
        return std::nullopt;
    return value;
}

// Six hex pairs separated by ':' or '-'.
std::optional<std::array<uint8_t, 6>> ParseMac(std::string_view text) {
    std::array<uint8_t, 6> mac{};
    // Six pairs and five separators make 17 characters. Pair i starts at i * 3 and its separator
    // stands just before it: for i = 2 the pair is at 6 and the separator at 5. Each separator is
    // checked by itself, so both kinds may be mixed.
    if (text.size() != 17)
        return std::nullopt;
    for (size_t i = 0; i < mac.size(); ++i) {
        if (i > 0 && text[i * 3 - 1] != ':' && text[i * 3 - 1] != '-')
            return std::nullopt;
        std::optional<uint8_t> byte = HexByte(text.substr(i * 3, 2));
        if (!byte)
            return std::nullopt;
        mac[i] = *byte;
    }
    return mac;
}

// Pairs of hex digits, blanks allowed between pairs.
std::optional<Bytes> ParseHex(std::string_view text) {
    Bytes bytes;
    // Trimming on every round drops the blanks between pairs. An odd digit at the end, as in "AB
    // C", reaches HexByte as one character and fails. Empty text gives an empty value, not none.
    while (!(text = Trim(text)).empty()) {
        std::optional<uint8_t> byte = HexByte(text.substr(0, 2));
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
        text.remove_prefix(2);
    }
    return bytes;
}

// "hex:" followed by pairs of hex digits.
std::optional<Bytes> ParseHexValue(std::string_view text) {
    // "hex:" with nothing after it is a valid empty value; callers that need at least one byte
    // test for that themselves.
    if (!text.starts_with("hex:"))
        return std::nullopt;
    return ParseHex(text.substr(4));
}

// Matches exact lower-case words; none keeps an unreadable value apart from a plain false.
std::optional<bool> ParseBool(std::string_view text) {
    if (text == "yes" || text == "true" || text == "1")
        return true;
    if (text == "no" || text == "false" || text == "0")
        return false;
    return std::nullopt;
}

// UTF-8 text of at most `max_units` UTF-16 units.
std::optional<std::u16string> ParseText(std::string_view text, size_t max_units) {
    // Empty text is answered first because MultiByteToWideChar fails on a length of 0, which would
    // look like invalid UTF-8.
    if (text.empty())
        return std::u16string();
    // With no output buffer the call only counts the UTF-16 units, and the flag makes it return 0
    // for malformed UTF-8. A character outside the Basic Multilingual Plane counts as two units
    // towards max_units.
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0 || static_cast<size_t>(units) > max_units)
        return std::nullopt;
    return Utf8ToUtf16(text);
}

// Names used as a file name or an interface name: letters, digits, '.', '_', '-'; not "." or "..".
bool IsPlainName(std::string_view text, size_t max) {
    // With no '/' among the allowed characters and "." and ".." excluded, the name cannot lead to
    // another directory when it is used in a path.
    return !text.empty() && text.size() <= max && text != "." && text != ".." &&
           std::all_of(text.begin(), text.end(), [](char c) {
               // isalnum is undefined for negative values, which a plain char may have, hence the
               // cast.
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ||
                      c == '-';
           });
}

// "MODE/STATUS", such as "wpa2psk/aes".
std::optional<AuthEncryption> ParseAuthEncryption(std::string_view text) {
    static const std::map<std::string_view, uint32_t, std::less<>> kModes = {
        {"open", Ndis802_11AuthModeOpen},
        {"shared", Ndis802_11AuthModeShared},
        {"autoswitch", Ndis802_11AuthModeAutoSwitch},
        {"wpa", Ndis802_11AuthModeWPA},
        {"wpapsk", Ndis802_11AuthModeWPAPSK},
        {"wpanone", Ndis802_11AuthModeWPANone},
        {"wpa2", Ndis802_11AuthModeWPA2},
        {"wpa2psk", Ndis802_11AuthModeWPA2PSK},
    };
    static const std::map<std::string_view, uint32_t, std::less<>> kStatuses = {
        {"wep", Ndis802_11Encryption1Enabled},
        {"disabled", Ndis802_11EncryptionDisabled},
        {"tkip", Ndis802_11Encryption2Enabled},
        {"aes", Ndis802_11Encryption3Enabled},
    };
    // Splits at the first slash, so "wpa2psk/aes" gives 7 and 6, while in "open/aes/x" the status
    // would be "aes/x", which the table lacks. Both words must match in lower case.
    size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    auto mode = kModes.find(text.substr(0, slash));
    auto status = kStatuses.find(text.substr(slash + 1));
    if (mode == kModes.end() || status == kStatuses.end())
        return std::nullopt;
    return AuthEncryption{mode->second, status->second};
}

constexpr size_t kInterfaceNameMax = 15;  // IFNAMSIZ - 1
constexpr size_t kNetnsNameMax = 64;

// Reads the text line by line and fills config_ in place. adapter_ and access_point_ say which
// section is open: neither set means the global part, and access_point_ is set only while adapter_
// is. A handler returns false after leaving its message in error_, which ends the run. Run moves
// the result out, so a parser serves one text.
class Parser {
public:
    std::optional<DriverConfig> Run(std::string_view text, std::string& error) {
        std::istringstream lines{std::string(text)};
        std::string line;
        // The count advances in the loop header so that skipped blank and comment lines are
        // counted too and messages name the right line.
        for (line_ = 1; std::getline(lines, line); ++line_) {
            std::string_view content = Trim(line);
            // A '#' starts a comment only at the front of a line; later in the line it belongs to
            // the value, so an SSID may contain it.
            if (content.empty() || content.front() == '#')
                continue;
            // The value keeps its inner blanks: "ssid  Guest Net" gives "Guest Net". Both views
            // point into line, which the next getline overwrites, so anything kept longer must be
            // copied.
            auto [key, value] = SplitWord(content);
            if (!Apply(key, value)) {
                error = error_;
                return std::nullopt;
            }
        }
        // The last section has no following section line to close it, so its checks and defaults
        // are run here.
        if (!FinishAdapter()) {
            error = error_;
            return std::nullopt;
        }
        // A text without a device line still gets one device, under the default name and not
        // global.
        if (config_.devices.empty())
            config_.devices.push_back({std::u16string(kDefaultDeviceName), false});
        return std::move(config_);
    }

private:
    using Handler = bool (Parser::*)(std::string_view value);

    // Dispatches one line. The two section keys are handled first; any other key is looked up in
    // the table of the innermost open section, checked for repetition and passed to its handler.
    bool Apply(std::string_view key, std::string_view value) {
        static const std::map<std::string_view, Handler, std::less<>> kGlobalKeys = {
            {"device", &Parser::Device},
        };
        static const std::map<std::string_view, Handler, std::less<>> kAdapterKeys = {
            {"description", &Parser::Description},
            {"symbolic_name", &Parser::SymbolicName},
            {"mac", &Parser::Mac},
            {"ndis_version", &Parser::NdisVersion},
            {"wireless", &Parser::Wireless},
            {"backend", &Parser::Backend},
            {"netns", &Parser::Netns},
            {"oid", &Parser::Oid},
            {"driver_id", &Parser::DriverId},
            {"announced_ies", &Parser::AnnouncedIes},
            {"bands", &Parser::Bands},
            {"ht", &Parser::Ht},
            {"wmm", &Parser::Wmm},
            {"noise_floor", &Parser::NoiseFloor},
            {"country", &Parser::Country},
            {"rts_threshold", &Parser::RtsThreshold},
            {"capabilities", &Parser::Capabilities},
            {"autoconf", &Parser::AutoConfig},
        };
        static const std::map<std::string_view, Handler, std::less<>> kAccessPointKeys = {
            {"ssid", &Parser::Ssid},       {"channel", &Parser::Channel}, {"rssi", &Parser::Rssi},
            {"privacy", &Parser::Privacy}, {"mode", &Parser::Mode},       {"rates", &Parser::Rates},
            {"ie", &Parser::Element},      {"key", &Parser::Key},         {"wmm", &Parser::ApWmm},
            {"ht", &Parser::ApHt},
        };
        if (key == "adapter")
            return Adapter(value);
        // Outside an adapter the key falls through to the lookup, where no table holds it, and
        // ends in the "belongs in an adapter section" message.
        if (key == "access_point" && adapter_)
            return AccessPoint(value);
        // The same word may mean different fields by section: "wmm" sets the adapter's radio
        // before the first access_point line and that access point after it.
        const auto& keys = access_point_ ? kAccessPointKeys : adapter_ ? kAdapterKeys : kGlobalKeys;
        auto handler = keys.find(key);
        // The key does not fit here, so the other tables are searched only to word the message:
        // "mac" after an access_point line is told it belongs before it, and before any adapter
        // that it belongs in an adapter section.
        if (handler == keys.end()) {
            if (kGlobalKeys.contains(key))
                return Fail("'" + std::string(key) + "' belongs before the first adapter");
            if (kAdapterKeys.contains(key)) {
                return Fail("'" + std::string(key) + "' belongs " +
                            (adapter_ ? "before the adapter's first access_point"
                                      : "in an adapter section"));
            }
            if (kAccessPointKeys.contains(key) || key == "access_point") {
                return Fail(
                    "'" + std::string(key) + "' belongs in " +
                    (key == "access_point" ? "an adapter section" : "an access_point section"));
            }
            return Fail("'" + std::string(key) + "' is not a known key");
        }
        auto& seen = access_point_ ? access_point_seen_keys_ : seen_keys_;
        // "oid" and "ie" may repeat because their handlers collect values, and the test of
        // adapter_ lets "device" repeat in the global part. The recorded keys also tell the Finish
        // methods what was given, so a key missing from the set counts as absent.
        if (key != "oid" && key != "ie" && adapter_ && !seen.insert(std::string(key)).second) {
            return Fail("'" + std::string(key) + "' given twice for this " +
                        (access_point_ ? "access point" : "adapter"));
        }
        return (this->*(handler->second))(value);
    }

    // Returns false so that a handler can report and stop in one statement.
    bool Fail(const std::string& message) { return FailAt(line_, message); }
    bool FailAt(size_t line, const std::string& message) {
        // The whole message passes through Shown because it may quote keys and values straight
        // from the file.
        error_ = Shown("line " + std::to_string(line) + ": " + message);
        return false;
    }

    bool Device(std::string_view value) {
        auto [name, scope] = SplitWord(value);
        std::optional<std::u16string> text = ParseText(name, kAdapterTextChars);
        if (name.empty() || !text)
            return Fail("device: expected a name, optionally followed by 'global'");
        if (!scope.empty() && scope != "global")
            return Fail("device: only 'global' may follow the name");
        // After the check above a non-empty scope can only be "global", so its presence is the
        // flag.
        config_.devices.push_back({*text, !scope.empty()});
        return true;
    }

    bool Adapter(std::string_view value) {
        // The previous section is closed first, while adapter_ and seen_keys_ still describe it.
        if (!FinishAdapter())
            return false;
        // The whole value is the name, blanks included, unlike a device name, which ends at the
        // first blank.
        std::optional<std::u16string> name = ParseText(value, kAdapterTextChars);
        if (value.empty() || !name)
            return Fail("adapter: expected its name (at most 256 characters)");
        for (const AdapterConfig& other : config_.adapters) {
            if (other.name == *name)
                return Fail("adapter: '" + std::string(value) + "' given twice");
        }
        // The pointer refers to an element of config_.adapters. FinishAdapter clears it before
        // another element is added, so it is never used after the list has grown.
        adapter_ = &config_.adapters.emplace_back();
        adapter_->name = *name;
        adapter_line_ = line_;
        seen_keys_.clear();
        return true;
    }

    // Checks the adapter section just ended (faults are reported at its first line) and fills in
    // its defaults.
    bool FinishAdapter() {
        if (!adapter_)
            return true;
        // The access point is closed first, as it lies within this adapter and its own check is
        // still due.
        if (!FinishAccessPoint())
            return false;
        std::string name = "adapter " + Utf16ToUtf8(adapter_->name) + ": ";
        if (!seen_keys_.contains("mac"))
            return FailAt(adapter_line_, name + "no mac given");
        // This can only be judged at the end of the section, because netns and backend may come in
        // either order.
        if (adapter_->backend == AdapterBackend::Simulated && !adapter_->netns.empty()) {
            return FailAt(adapter_line_, name + "netns needs the bridge backend");
        }
        // The prefix takes 8 characters, so with the limit of 256 an adapter name of up to 248 can
        // do without a symbolic_name; a name of 249 would make 257 and fails below.
        if (!seen_keys_.contains("symbolic_name"))
            adapter_->symbolicName = u"\\DEVICE\\" + adapter_->name;
        if (adapter_->symbolicName.size() > kAdapterTextChars) {
            return FailAt(adapter_line_,
                          name + "the default symbolic name is longer than 256 characters");
        }
        // These keys are accepted while reading, since "wireless" may follow them, and are refused
        // here if the adapter turned out not to be wireless.
        for (std::string_view key :
             {"driver_id", "announced_ies", "capabilities", "bands", "ht", "wmm", "noise_floor",
              "country", "rts_threshold", "autoconf"}) {
            if (!adapter_->wireless && seen_keys_.contains(key)) {
                return FailAt(adapter_line_, name + std::string(key) + " needs a wireless adapter");
            }
        }
        // Unless stated, the elements are announced exactly when a driver_id was given. The test
        // is on the key, not the value, so an explicit "no" is kept.
        if (!seen_keys_.contains("announced_ies"))
            adapter_->radio.announcedIes = adapter_->radio.driverId.has_value();
        // "capabilities none" also counts as given, so its empty optional is not replaced by the
        // defaults.
        if (!seen_keys_.contains("capabilities"))
            adapter_->radio.capabilities = DefaultCapabilities();
        adapter_ = nullptr;
        return true;
    }

    bool AccessPoint(std::string_view value) {
        if (!FinishAccessPoint())
            return false;
        std::optional<MacAddress> bssid = ParseMac(value);
        if (!bssid)
            return Fail(
                "access_point: expected its BSSID, six hex bytes such as 02:00:00:00:01:01");
        // Can be judged at once, unlike the radio keys: after an access_point line the adapter
        // takes no further "wireless" key.
        if (!adapter_->wireless)
            return Fail("access_point: the adapter is not wireless");
        // Addresses are compared as bytes, so other separators or letter case do not hide a
        // repeated one.
        for (const AccessPointConfig& other : adapter_->radio.accessPoints) {
            if (other.bssid == *bssid)
                return Fail("access_point: " + std::string(value) +
                            " given twice for this adapter");
        }
        access_point_ = &adapter_->radio.accessPoints.emplace_back();
        access_point_->bssid = *bssid;
        access_point_line_ = line_;
        // A copy, because value points into the line buffer and FinishAccessPoint quotes the
        // address some lines later.
        access_point_text_ = std::string(value);
        access_point_seen_keys_.clear();
        return true;
    }

    bool FinishAccessPoint() {
        if (!access_point_)
            return true;
        // The SSID is the one key an access point must have. The fault is reported at the
        // section's first line, since the current line may already belong to the next section.
        if (!access_point_seen_keys_.contains("ssid")) {
            return FailAt(access_point_line_,
                          "access_point " + access_point_text_ + ": no ssid given");
        }
        access_point_ = nullptr;
        return true;
    }

    bool DriverId(std::string_view value) {
        // The limit of 0xFFFF ensures that the narrowing cast below loses nothing.
        std::optional<uint64_t> id = ParseNumber(value, 0xFFFF);
        if (!id)
            return Fail("driver_id: expected a 16-bit PCI vendor identifier such as 0x17EC");
        adapter_->radio.driverId = static_cast<uint16_t>(*id);
        return true;
    }

    bool AnnouncedIes(std::string_view value) {
        return Flag("announced_ies", value, adapter_->radio.announcedIes);
    }

    bool Bands(std::string_view value) {
        if (value != "2.4" && value != "5" && value != "dual")
            return Fail("bands: expected 2.4, 5 or dual");
        // Each band is on unless the other was chosen alone, so "dual" sets both and "5" leaves
        // only band5.
        adapter_->radio.band24 = value != "5";
        adapter_->radio.band5 = value != "2.4";
        return true;
    }

    bool Ht(std::string_view value) { return Flag("ht", value, adapter_->radio.ht); }
    bool Wmm(std::string_view value) { return Flag("wmm", value, adapter_->radio.wmm); }
    bool ApWmm(std::string_view value) { return Flag("wmm", value, access_point_->wmm); }
    bool ApHt(std::string_view value) { return Flag("ht", value, access_point_->ht); }

    bool NoiseFloor(std::string_view value) {
        std::optional<int32_t> dbm = ParseDbm(value);
        if (!dbm)
            return Fail("noise_floor: expected dBm from -127 to 0");
        adapter_->radio.noiseFloor = *dbm;
        return true;
    }

    bool Country(std::string_view value) {
        // The lookup serves only as a check here: lower-case letters or an unlisted country are
        // refused, and the configuration keeps the letters, not the regulation.
        if (!RegulationOf(value))
            return Fail("country: expected a known country's two upper-case letters, such as US");
        adapter_->radio.country = std::string(value);
        return true;
    }

    bool RtsThreshold(std::string_view value) {
        std::optional<uint64_t> threshold = ParseNumber(value, 2347);
        if (!threshold)
            return Fail("rts_threshold: expected a frame length from 0 to 2347");
        adapter_->radio.rtsThreshold = static_cast<uint32_t>(*threshold);
        return true;
    }

    bool Capabilities(std::string_view value) {
        if (value.empty())
            return Fail("capabilities: expected 'none' or a list of pairs");
        if (value == "none") {
            // An empty optional stands for "none", which is different from leaving the key out, as
            // that brings the default list.
            adapter_->radio.capabilities.reset();
            return true;
        }
        std::vector<AuthEncryption> pairs;
        // SplitWord trims the rest, so the loop ends cleanly after the last pair. "none" counts
        // only when it stands alone; among pairs it has no slash and is refused. The pairs keep
        // their order in the file.
        for (std::string_view rest = value; !rest.empty();) {
            auto [word, next] = SplitWord(rest);
            std::optional<AuthEncryption> pair = ParseAuthEncryption(word);
            if (!pair) {
                return Fail(
                    "capabilities: expected 'none' or pairs such as open/disabled wpa2psk/aes "
                    "(open, shared, "
                    "autoswitch, wpa, wpapsk, wpanone, wpa2, wpa2psk; wep, disabled, tkip, aes)");
            }
            pairs.push_back(*pair);
            rest = next;
        }
        adapter_->radio.capabilities = std::move(pairs);
        return true;
    }

    bool Ssid(std::string_view value) {
        std::optional<std::u16string> text = ParseText(value, kSsidMaxLength);
        std::string bytes = text ? Utf16ToAnsi(*text) : std::string();
        // Converting back and comparing finds characters that Windows-1252 lacks, since their
        // replacement does not return the original text. One character makes one byte, so the
        // limit of 32 characters also keeps the SSID within 32 bytes.
        if (value.empty() || !text || AnsiToUtf16(bytes) != *text) {
            return Fail("ssid: expected 1 to 32 characters of Windows-1252");
        }
        access_point_->ssid.assign(bytes.begin(), bytes.end());
        return true;
    }

    bool Channel(std::string_view value) {
        std::optional<uint64_t> channel = ParseNumber(value, 0xFF);
        // The limit of 0xFF comes first so that the cast cannot wrap: 257 would otherwise pass as
        // channel 1. ChannelFrequencyMhz then refuses the gaps, such as 15.
        if (!channel || !ChannelFrequencyMhz(static_cast<uint8_t>(*channel))) {
            return Fail("channel: expected 1 to 14 (2.4 GHz) or 32 to 177 (5 GHz)");
        }
        access_point_->channel = static_cast<uint8_t>(*channel);
        return true;
    }

    bool Rssi(std::string_view value) {
        std::optional<int32_t> dbm = ParseDbm(value);
        if (!dbm)
            return Fail("rssi: expected dBm from -127 to 0");
        access_point_->rssi = *dbm;
        return true;
    }

    // A level from -127 to 0 dBm.
    static std::optional<int32_t> ParseDbm(std::string_view value) {
        // The sign is taken off first because ParseNumber accepts none, and it also picks the
        // limit: "-60" gives -60 and "-128" exceeds 127. Without a sign only 0 is allowed, so "5"
        // is refused.
        bool negative = value.starts_with('-');
        std::optional<uint64_t> magnitude =
            ParseNumber(negative ? value.substr(1) : value, negative ? 127 : 0);
        if (!magnitude)
            return std::nullopt;
        return -static_cast<int32_t>(*magnitude);
    }

    bool Privacy(std::string_view value) { return Flag("privacy", value, access_point_->privacy); }

    bool Key(std::string_view value) {
        std::optional<std::u16string> text = ParseText(value, kMaxNetworkKey);
        std::string bytes = text ? Utf16ToAnsi(*text) : std::string();
        // The same round trip as for the SSID; the text limit of 64 characters keeps the key
        // within kMaxNetworkKey bytes.
        if (value.empty() || !text || AnsiToUtf16(bytes) != *text) {
            return Fail("key: expected 1 to 64 characters of Windows-1252");
        }
        access_point_->key.assign(bytes.begin(), bytes.end());
        return true;
    }

    bool Mode(std::string_view value) {
        if (value != "infrastructure" && value != "ibss")
            return Fail("mode: expected infrastructure or ibss");
        access_point_->infrastructure = value == "infrastructure";
        return true;
    }

    bool Rates(std::string_view value) {
        std::optional<Bytes> rates = ParseHexValue(value);
        // "hex:" alone parses to an empty value, so emptiness is tested separately from a failed
        // parse.
        if (!rates || rates->empty() || rates->size() > kSupportedRatesSize ||
            std::find(rates->begin(), rates->end(), 0) != rates->end()) {
            return Fail("rates: expected hex: and 1 to 16 non-zero rate bytes");
        }
        access_point_->rates = std::move(*rates);
        return true;
    }

    bool Element(std::string_view value) {
        std::optional<Bytes> bytes = ParseHexValue(value);
        if (!bytes || bytes->empty())
            return Fail("ie: expected hex: and the element's bytes");
        // Appends, so several "ie" lines build one run of elements in the order of the file.
        PutBytes(access_point_->elements, *bytes);
        return true;
    }

    bool Description(std::string_view value) {
        std::optional<std::u16string> text = ParseText(value, kAdapterTextChars);
        // An empty description is allowed, whereas symbolic_name also tests for an empty value.
        if (!text)
            return Fail("description: expected UTF-8 text of at most 256 characters");
        adapter_->description = *text;
        return true;
    }

    bool SymbolicName(std::string_view value) {
        std::optional<std::u16string> text = ParseText(value, kAdapterTextChars);
        if (value.empty() || !text)
            return Fail("symbolic_name: expected UTF-8 text of at most 256 characters");
        adapter_->symbolicName = *text;
        return true;
    }

    bool Mac(std::string_view value) {
        std::optional<std::array<uint8_t, 6>> mac = ParseMac(value);
        if (!mac)
            return Fail("mac: expected six hex bytes such as 00:11:22:33:44:55");
        adapter_->mac = *mac;
        return true;
    }

    bool NdisVersion(std::string_view value) {
        std::optional<uint64_t> version = ParseNumber(value, 0xFFFF);
        if (!version)
            return Fail("ndis_version: expected a 16-bit number such as 0x0501");
        adapter_->ndisVersion = static_cast<uint16_t>(*version);
        return true;
    }

    // A yes or no value of `key`.
    bool Flag(std::string_view key, std::string_view value, bool& flag) {
        // On a bad value the flag keeps its earlier setting; the key is passed only for the
        // message.
        std::optional<bool> parsed = ParseBool(value);
        if (!parsed)
            return Fail(std::string(key) + ": expected yes or no");
        flag = *parsed;
        return true;
    }

    bool Wireless(std::string_view value) { return Flag("wireless", value, adapter_->wireless); }
    bool AutoConfig(std::string_view value) {
        return Flag("autoconf", value, adapter_->radio.autoConfig);
    }

    bool Backend(std::string_view value) {
        auto [kind, interface] = SplitWord(value);
        // A word after "simulated" makes the line fail rather than being ignored. A "bridge"
        // without an interface fails too, because IsPlainName refuses empty text.
        if (kind == "simulated" && interface.empty()) {
            adapter_->backend = AdapterBackend::Simulated;
            return true;
        }
        if (kind == "bridge" && IsPlainName(interface, kInterfaceNameMax)) {
            adapter_->backend = AdapterBackend::Bridge;
            adapter_->interfaceName = std::string(interface);
            return true;
        }
        return Fail("backend: expected 'simulated' or 'bridge' followed by an interface name");
    }

    bool Netns(std::string_view value) {
        if (!IsPlainName(value, kNetnsNameMax))
            return Fail("netns: expected a network namespace name");
        adapter_->netns = std::string(value);
        return true;
    }

    bool Oid(std::string_view value) {
        auto [number, answer] = SplitWord(value);
        std::optional<uint64_t> oid = ParseNumber(number, 0xFFFFFFFF);
        // None for a "u32:" answer, which the next step then fills in; a malformed number leaves
        // it none, and both forms share the one message below.
        std::optional<Bytes> bytes = ParseHexValue(answer);
        if (answer.starts_with("u32:")) {
            if (std::optional<uint64_t> word = ParseNumber(answer.substr(4), 0xFFFFFFFF)) {
                bytes = EncodeU32(static_cast<uint32_t>(*word));
            }
        }
        if (!oid || !bytes)
            return Fail("oid: expected an OID number, then hex:BYTES or u32:NUMBER");
        // emplace leaves an existing entry untouched and reports it. The key is the parsed number,
        // so 0x10 and 16 count as the same OID.
        if (!adapter_->oids.emplace(static_cast<uint32_t>(*oid), std::move(*bytes)).second) {
            return Fail("oid: " + std::string(number) + " given twice for this adapter");
        }
        return true;
    }

    DriverConfig config_;
    AdapterConfig* adapter_ = nullptr;  // the section being read
    size_t adapter_line_ = 0;
    // The keys given in the open adapter section, as owned strings because the line buffer is
    // reused. Cleared when the next adapter starts, after FinishAdapter has read it.
    std::set<std::string, std::less<>> seen_keys_;
    AccessPointConfig* access_point_ =
        nullptr;  // the access point section being read, within adapter_
    size_t access_point_line_ = 0;
    std::string access_point_text_;
    std::set<std::string, std::less<>> access_point_seen_keys_;
    size_t line_ = 0;
    // Written by FailAt and copied to the caller by Run when a step returns false.
    std::string error_;
};

}  // namespace

// Open without encryption, WEP under open and shared, and each of the four WPA and WPA2 modes with
// TKIP and AES: 1 + 2 + 8 = 11 pairs. Auto-switch and WPA-None are left out, so a configuration
// must list them itself.
std::vector<AuthEncryption> DefaultCapabilities() {
    return {
        {Ndis802_11AuthModeOpen, Ndis802_11EncryptionDisabled},
        {Ndis802_11AuthModeOpen, Ndis802_11Encryption1Enabled},
        {Ndis802_11AuthModeShared, Ndis802_11Encryption1Enabled},
        {Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled},
        {Ndis802_11AuthModeWPA, Ndis802_11Encryption3Enabled},
        {Ndis802_11AuthModeWPAPSK, Ndis802_11Encryption2Enabled},
        {Ndis802_11AuthModeWPAPSK, Ndis802_11Encryption3Enabled},
        {Ndis802_11AuthModeWPA2, Ndis802_11Encryption2Enabled},
        {Ndis802_11AuthModeWPA2, Ndis802_11Encryption3Enabled},
        {Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption2Enabled},
        {Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled},
    };
}

std::optional<DriverConfig> ParseDriverConfig(std::string_view text, std::string& error) {
    // A fresh parser for each call, so no section or line count carries over from an earlier text.
    return Parser().Run(text, error);
}

std::optional<DriverConfig> LoadDriverConfig(const std::string& path, std::string& error) {
    std::optional<DriverConfig> config;
    if (const std::optional<std::string> text = ReadConfigFile(path, error))
        config = ParseDriverConfig(*text, error);
    if (!config)
        error = Shown(path) + ": " + error;
    return config;
}

}  // namespace driver
