// krl_join: joins a wireless network through the setup API as a setup application does, or, as
// registrar with an access point's PIN, reads or configures the access point. It creates KrlApi
// through CoCreateInstance, lists the adapters, creates an adapter object and an engine for the
// run, prints the engine's events as they come and, after a successful run, the credential
// received (the network key masked unless --show-key). With --store it then hands the credential
// to a profile store (wlanexport or cliexport, created through CoCreateInstance; --store may be
// given twice), which stores it as a wireless profile for the adapter.
//
//   krl_join (--pin PIN | --push-button | --generate-pin | --read-ap AP_PIN |
//             --configure-ap AP_PIN | --set-ap AP_PIN --ssid SSID --key KEY)
//            [--adapter NAME] [--timeout SECONDS] [--show-key] [--store wlan|client]
//
// Exit status: 0 success, 1 the run failed or timed out, 2 bad arguments, 3 the setup API could
// not be used.
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com/bstr.h"
#include "com/co_create.h"
#include "com/com_ptr.h"
#include "com/object_base.h"
#include "com/variant.h"
#include "engine_event_names.h"
#include "pairapi/pairapi.h"
#include "profstore/krl_profile_store.h"
#include "registry/registry.h"
#include "win32/com_apartment.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace {

// Join, StoreCredential and WaitForEnd return these values too, and main passes them on unchanged
// as the exit status.
constexpr int kSuccess = 0, kRunFailed = 1, kBadArguments = 2, kApiFailed = 3;

// Filled by ParseArguments and only read afterwards. An empty pin means that the chosen mode takes
// none, and Join then leaves SetPin out.
struct Options {
    KrlEngineMode mode = KrlEngMode_None;
    std::u16string pin;
    std::u16string ssid, key;  // the network --set-ap gives the access point
    std::u16string adapter;    // name ({GUID}); empty: the first wireless adapter
    int timeout_seconds = 120;
    bool show_key = false;
    bool generate_pin = false;
    // Points at string literals, so nothing has to be freed. The order of the command line is
    // kept, and a store given twice is used twice.
    std::vector<const char16_t*> stores;  // the profile stores' ProgIDs
};

void Usage() {
    std::fprintf(
        stderr,
        "usage: krl_join (--pin PIN | --push-button | --generate-pin | --read-ap AP_PIN |\n"
        "                 --configure-ap AP_PIN | --set-ap AP_PIN --ssid SSID --key KEY)\n"
        "                [--adapter NAME] [--timeout SECONDS] [--show-key] [--store wlan|client]\n"
        "  --pin PIN        join by PIN (eight digits, or four)\n"
        "  --push-button    join by push button\n"
        "  --generate-pin   print a new PIN with its checksum digit\n"
        "  --read-ap P      read the access point's settings with its PIN\n"
        "  --configure-ap P read them, or configure an unconfigured access point\n"
        "  --set-ap P       give the access point the network of --ssid and --key\n"
        "                   (WPA2-PSK with AES; KEY is 8 to 63 characters or 64 hex digits)\n"
        "  --adapter NAME   the adapter's name as listed ({GUID}); default: the first wireless "
        "one\n"
        "  --timeout S      give up after S seconds (1 to 3600, default 120)\n"
        "  --show-key       print the received network key instead of a mask\n"
        "  --store S        hand the received credential to a profile store (repeatable): wlan\n"
        "                   (the native wireless service, wlanexport) or client (the\n"
        "                   client library, cliexport)\n");
}

// The engine mode of an option that takes a PIN; KrlEngMode_None for other options.
KrlEngineMode PinMode(const std::string& option) {
    if (option == "--pin")
        return KrlEngMode_JoinNetworkPin;
    if (option == "--read-ap")
        return KrlEngMode_DiscoverAp;
    if (option == "--configure-ap")
        return KrlEngMode_JoinNetworkApPin;
    if (option == "--set-ap")
        return KrlEngMode_ConfigureAp;
    return KrlEngMode_None;
}

// Accepting only '0' to '9' is what lets HasValidChecksum subtract u'0' and get a digit from 0 to
// 9.
bool IsPin(const char* text) {
    const size_t length = std::strlen(text);
    if (length != 8 && length != 4)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// An eight-digit PIN's last digit is a checksum of the other seven; four-digit PINs have none.
bool HasValidChecksum(const std::u16string& pin) {
    // This also lets the empty PIN of --push-button and --generate-pin through, so the caller
    // needs no test of its own.
    if (pin.size() != 8)
        return true;
    // The digits are weighted 3, 1, 3, 1 and so on from the first, the checksum digit counting
    // once, and the sum must end in 0. For 12345670 it is 3+2+9+4+15+6+21+0 = 60, which is valid;
    // 12345678 gives 68, which is not.
    unsigned sum = 0;
    for (size_t i = 0; i < pin.size(); ++i)
        sum += static_cast<unsigned>(pin[i] - u'0') * (i % 2 == 0 ? 3 : 1);
    return sum % 10 == 0;
}

// The options, or none after printing what is wrong.
std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    // Counts the options that choose what to do. Each of them would overwrite the one before, so
    // the count is checked after the loop: --pin with --push-button gives 2 and is refused, as is
    // a command line with none.
    int choices = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        // An option that lacks its value fails the has_value test of its own branch and so falls
        // through to the error at the end of the chain.
        if (const KrlEngineMode mode = PinMode(argument); mode != KrlEngMode_None && has_value) {
            // The increment consumes the value, so argv[i] below is the PIN and the loop goes on
            // with the argument after it.
            if (!IsPin(argv[++i])) {
                std::fprintf(stderr, "krl_join: a PIN is 8 or 4 decimal digits\n");
                return std::nullopt;
            }
            options.mode = mode;
            options.pin = Utf8ToUtf16(argv[i]);
            ++choices;
        } else if (argument == "--ssid" && has_value) {
            options.ssid = Utf8ToUtf16(argv[++i]);
        } else if (argument == "--key" && has_value) {
            options.key = Utf8ToUtf16(argv[++i]);
        } else if (argument == "--push-button") {
            options.mode = KrlEngMode_JoinNetworkPushbutton;
            ++choices;
        } else if (argument == "--generate-pin") {
            options.generate_pin = true;
            ++choices;
        } else if (argument == "--adapter" && has_value) {
            options.adapter = Utf8ToUtf16(argv[++i]);
        } else if (argument == "--timeout" && has_value) {
            char* end = nullptr;
            const long seconds = std::strtol(argv[++i], &end, 10);
            // An empty value needs its own test, because strtol then leaves end at the terminator
            // as it does after a full number. "90s" stops at the s and is refused, and a number
            // too large for long comes back as LONG_MAX, which fails the upper limit.
            if (*argv[i] == '\0' || *end != '\0' || seconds < 1 || seconds > 3600) {
                std::fprintf(stderr, "krl_join: --timeout takes 1 to 3600 seconds\n");
                return std::nullopt;
            }
            options.timeout_seconds = static_cast<int>(seconds);
        } else if (argument == "--show-key") {
            options.show_key = true;
        } else if (argument == "--store" && has_value) {
            const std::string store = argv[++i];
            if (store != "wlan" && store != "client") {
                std::fprintf(stderr, "krl_join: --store takes wlan or client\n");
                return std::nullopt;
            }
            options.stores.push_back(store == "wlan" ? u"wlanexport.KrlNwProfileExporter"
                                                     : u"Cliexport.WcTqzProfileExporter");
        } else {
            // A last argument such as --timeout gets the first text, since nothing follows it; an
            // unknown option with something after it gets the second.
            std::fprintf(stderr, "krl_join: %s: %s\n", argument.c_str(),
                         argument.starts_with("--") && !has_value ? "needs a value or is unknown"
                                                                  : "unknown argument");
            return std::nullopt;
        }
    }
    if (choices != 1) {
        std::fprintf(stderr,
                     "krl_join: give exactly one of --pin, --push-button, --generate-pin, "
                     "--read-ap, --configure-ap, --set-ap\n");
        return std::nullopt;
    }
    // Only a warning: parsing goes on and the PIN is used as given. Access point PINs are checked
    // in the same way, since they share the pin field.
    if (!HasValidChecksum(options.pin)) {
        std::fprintf(stderr,
                     "krl_join: warning: the PIN's last digit is not its checksum; no device "
                     "issues such a PIN, so check it (the run is tried until it times out)\n");
    }
    // The rules between options are checked after the loop, so that options may come in any order.
    const bool setting = options.mode == KrlEngMode_ConfigureAp;
    if (!options.stores.empty() && (setting || options.generate_pin)) {
        std::fprintf(stderr, "krl_join: --store goes with a join or a read\n");
        return std::nullopt;
    }
    if (!setting && (!options.ssid.empty() || !options.key.empty())) {
        std::fprintf(stderr, "krl_join: --ssid and --key go with --set-ap only\n");
        return std::nullopt;
    }
    if (setting && (options.ssid.empty() || options.ssid.size() > 32 || options.key.size() < 8 ||
                    options.key.size() > 64)) {
        std::fprintf(stderr, "krl_join: the SSID is 1 to 32 characters, the key 8 to 64\n");
        return std::nullopt;
    }
    return options;
}

// Takes the length from the BSTR itself and not from a terminator, so embedded nulls are kept. A
// null BSTR has length 0 and gives an empty string.
std::string Text(BSTR text) {
    return Utf16ToUtf8(std::u16string_view(text ? text : u"", SysStringLen(text)));
}

// The engine's events as they come; the run's end wakes the main thread.
class CJoinListener final : public ComObject<CJoinListener, IKrlEngineListener> {
public:
    // Prints each event, but only ProtocolSuccess and ProtocolFailed set a result. Other failures,
    // such as AssociationFailed, are printed and the wait goes on until one of those two comes or
    // the time is up.
    HRESULT OnKrlEngineEvent(KrlEngineEvents event, LONG evtData, BSTR evtString) override {
        std::printf("event %2d %s", static_cast<int>(event), EngineEventName(event));
        if (event == KrlEngEvt_SupplicantSentMsg || event == KrlEngEvt_SupplicantReceivedMsg) {
            std::printf(" (message type %ld)", static_cast<long>(evtData));
        }
        if (evtString)
            std::printf(" \"%s\"", Text(evtString).c_str());
        std::printf("\n");
        // Output to a pipe or file is fully buffered, so without the flush the events would not
        // show as they come.
        std::fflush(stdout);
        if (event == KrlEngEvt_ProtocolSuccess || event == KrlEngEvt_ProtocolFailed) {
            // Setting the result under the lock keeps it from slipping in between the waiter's
            // look at result_ and its going to sleep, where the notification would be lost.
            std::lock_guard lock(lock_);
            result_ = event == KrlEngEvt_ProtocolSuccess ? kSuccess : kRunFailed;
            ended_.notify_all();
        }
        return S_OK;
    }

    // The run's result, or kRunFailed when `seconds` pass first.
    int WaitForEnd(int seconds) {
        std::unique_lock lock(lock_);
        // The predicate is tested before the first sleep too, so a run that ended between Start
        // and this call is not missed, and a spurious wakeup does not end the wait.
        if (!ended_.wait_for(lock, std::chrono::seconds(seconds),
                             [&] { return result_.has_value(); })) {
            std::printf("no result within %d s\n", seconds);
            return kRunFailed;
        }
        return *result_;
    }

private:
    std::mutex lock_;
    std::condition_variable ended_;
    std::optional<int> result_;
};

// Asks for the next item of this attribute from *start on and returns the list it holds. *start
// then moves one past that item, so repeated calls walk through them all: with items at 0 and 2,
// starting from 0, it becomes 1 and then 3. Null means that no further list was found, and ends
// the loop in PrintCredentials.
ComPtr<IKrlAttrList> NestedList(IKrlAttrList* list, KrlAttr attr, LONG* start) {
    LONG index = -1;
    KrlAttr found{};
    ComVariant value;
    ComPtr<IKrlAttrList> nested;
    // The order of the tests matters: index is set only by a successful find, and punkVal shares
    // its storage with the other value types, so vt must be checked before it is read.
    if (list->FindItemIndex(*start, attr, &index) == S_OK &&
        list->GetIndex(index, &found, value.Ptr()) == S_OK && value.Get().vt == VT_UNKNOWN) {
        // QueryInterface gives nested a reference of its own, so the returned list does not depend
        // on value, which ends with this function.
        value.Get().punkVal->QueryInterface(IidOf<IKrlAttrList>, nested.PutVoid());
        *start = index + 1;
    }
    return nested;
}

// A missing item and one that is not a string both give an empty string, so callers cannot tell
// these from an empty value.
std::string TextItem(IKrlAttrList* list, KrlAttr attr) {
    ComVariant value;
    if (list->GetItem(attr, value.Ptr()) != S_OK || value.Get().vt != VT_BSTR)
        return {};
    return Text(value.Get().bstrVal);
}

// Called only after a successful run and before the engine is stopped. Prints one line for each
// credential in the list.
void PrintCredentials(IKrlEngine* engine, bool show_key) {
    ComPtr<IKrlAttrList> credentials;
    if (engine->GetProtocolCredentials(credentials.Put()) != S_OK || !credentials) {
        std::printf("no credential received\n");
        return;
    }
    LONG start = 0;
    while (ComPtr<IKrlAttrList> credential =
               NestedList(credentials.Get(), KrlAttr_Credential, &start)) {
        const std::string key = TextItem(credential.Get(), KrlAttr_NetworkKey);
        // The mask has one star for each byte of the UTF-8 key, so a key of 8 ASCII characters
        // shows as 8 stars. The temporary string lives until printf has returned, which keeps its
        // c_str() valid for the call.
        std::printf("credential: ssid \"%s\" network key \"%s\"\n",
                    TextItem(credential.Get(), KrlAttr_SSID).c_str(),
                    show_key ? key.c_str() : std::string(key.size(), '*').c_str());
    }
}

// The profile store's trace lines, as they come.
class CStoreListener final : public ComObject<CStoreListener, IKrlProfileStoreListener> {
public:
    HRESULT OnKrlProfileStoreTraceMessage(LONG /*threadID*/, BSTR bstrMessage) override {
        // No newline is added; the message is printed as the store sends it.
        std::printf("store: %s", Text(bstrMessage).c_str());
        std::fflush(stdout);
        return S_OK;
    }
};

// Hands the first received credential to the profile store `prog_id` for `adapter`.
int StoreCredential(IKrlEngine* engine, IKrlAdapter* adapter, const char16_t* prog_id) {
    // The credential is fetched from the engine anew for each store. With start at 0 and a single
    // call of NestedList, only the first one is taken, even when PrintCredentials listed several.
    ComPtr<IKrlAttrList> credentials;
    LONG start = 0;
    ComPtr<IKrlAttrList> credential;
    if (engine->GetProtocolCredentials(credentials.Put()) == S_OK && credentials)
        credential = NestedList(credentials.Get(), KrlAttr_Credential, &start);
    // Covers a failed call, a null list and a list without a credential alike. It is tested before
    // the store is created, so nothing is loaded when there is nothing to store.
    if (!credential) {
        std::fprintf(stderr, "krl_join: no credential to store\n");
        return kRunFailed;
    }
    CLSID clsid{};
    ComPtr<IKrlProfileStore> store;
    // The class must be looked up first, since CoCreateInstance uses the clsid that the lookup
    // fills in.
    if (CLSIDFromProgID(prog_id, &clsid) != S_OK ||
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IidOf<IKrlProfileStore>,
                         store.PutVoid()) != S_OK) {
        std::fprintf(stderr, "krl_join: the profile store %s cannot be created\n",
                     Utf16ToUtf8(prog_id).c_str());
        return kApiFailed;
    }
    ComPtr<CStoreListener> listener = CStoreListener::Create();
    // The listener is set before CreateProfile so that its trace lines are printed, and taken away
    // before this function drops its reference.
    store->SetListener(listener.Get());
    store->SetTraceLevel(KrlTraceLevel_Normal);
    // The result is kept and judged only further down, so that the listener is removed and the
    // store's name fetched on failure as well as on success.
    const HRESULT result = store->CreateProfile(adapter, credential.Get());
    store->SetListener(nullptr);
    ComBstr name;
    store->GetStoreName(name.Put());
    if (FAILED(result)) {
        std::printf("profile not stored in the %s store (0x%08X)\n", Text(name.Get()).c_str(),
                    static_cast<unsigned>(result));
        return kRunFailed;
    }
    std::printf("profile \"%s\" stored in the %s store\n",
                TextItem(credential.Get(), KrlAttr_SSID).c_str(), Text(name.Get()).c_str());
    return kSuccess;
}

// VT_BSTR takes its value from text and ignores number; any other type takes it from number and
// ignores text.
void AddItem(IKrlAttrList* list, KrlAttr attr, VARTYPE type, LONG number,
             const std::u16string& text = {}) {
    ComVariant value;
    value.Get().vt = type;
    if (type == VT_BSTR) {
        value.Get().bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    } else {
        // Writes the 16-bit member, which matches VT_I2, the only other type the callers pass. A
        // wider type would need its own member of the union.
        value.Get().iVal = static_cast<SHORT>(number);
    }
    list->AddItem(attr, value.Get());
}

// The first access point in the adapter's scan list that announces Simple Configuration: the one
// --set-ap configures (its address goes into the new network, as access points require).
ComPtr<IKrlAttrList> FirstSetupAp(IKrlAdapter* adapter) {
    adapter->RefreshApScanlist();
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the time a scan takes
    ComPtr<IKrlAttrListEnum> scan_list;
    ComPtr<IKrlAttrList> entry;
    if (adapter->GetApScanlist(VARIANT_TRUE, scan_list.Put()) != S_OK || !scan_list)
        return {};
    // The result is not looked at: entry starts out null, and Join takes a null entry to mean that
    // there is no access point.
    scan_list->GetNext(entry.Put());
    return entry;
}

// The credential list --set-ap hands to the engine: one WPA2-PSK network with AES for `ap`.
ComPtr<IKrlAttrList> NewNetwork(IKrlApi* api, IKrlAttrList* ap, const Options& options) {
    // Builds two levels: credential holds the network's settings, and credentials holds that list
    // as its one KrlAttr_Credential item. This is the shape that NestedList takes apart on the
    // receiving side.
    ComPtr<IKrlAttrList> credentials, credential;
    if (api->CreateAttrList(credentials.Put()) != S_OK ||
        api->CreateAttrList(credential.Put()) != S_OK)
        return {};
    AddItem(credential.Get(), KrlAttr_NetworkIndex, VT_I2, 1);
    AddItem(credential.Get(), KrlAttr_SSID, VT_BSTR, 0, options.ssid);
    AddItem(credential.Get(), KrlAttr_AuthenticationType, VT_I2, KrlAuthType_WPA2PSK);
    AddItem(credential.Get(), KrlAttr_EncryptionType, VT_I2, KrlEncryptType_AES);
    AddItem(credential.Get(), KrlAttr_NetworkKey, VT_BSTR, 0, options.key);
    ComVariant mac;
    // The address is passed on as the variant the scan entry gave. Without it no network is built,
    // and Join reports that it could not be set.
    if (ap->GetItem(KrlAttr_MACAddress, mac.Ptr()) != S_OK)
        return {};
    credential->AddItem(KrlAttr_MACAddress, mac.Get());
    ComVariant nested;
    nested.Get().vt = VT_UNKNOWN;
    // Detach moves the reference from credential into the variant, so that it has one owner and is
    // not released twice. Credential is empty from here on, so its items must all be added before
    // this line.
    nested.Get().punkVal = credential.Detach();
    credentials->AddItem(KrlAttr_Credential, nested.Get());
    return credentials;
}

// The adapter to use: the one named, else the first wireless one; every adapter is listed.
ComPtr<IKrlAdapterInfo> ChooseAdapter(IKrlApi* api, const std::u16string& wanted) {
    ComPtr<IKrlAdapterInfoEnum> adapters;
    if (api->EnumerateAdapters(adapters.Put()) != S_OK || !adapters)
        return {};
    ComPtr<IKrlAdapterInfo> chosen;
    for (ComPtr<IKrlAdapterInfo> info; adapters->GetNext(info.Put()) == S_OK && info;) {
        ComBstr name, description;
        // Preset, so that an adapter whose type is not filled in does not count as wireless.
        KrlDeviceType type = KrlDeviceType_Unknown;
        info->get_Name(name.Put());
        info->get_Description(description.Put());
        info->get_DeviceType(&type);
        std::printf("adapter %s \"%s\"%s\n", Text(name.Get()).c_str(),
                    Text(description.Get()).c_str(),
                    type == KrlDeviceType_WiFi ? " (wireless)" : "");
        // A name given with --adapter must match exactly and is accepted whatever the adapter's
        // type; the wireless test applies only when no name was given.
        const bool match = wanted.empty() ? type == KrlDeviceType_WiFi : name.View() == wanted;
        // The loop goes on after a match so that the listing is complete, and the second test
        // keeps the first match.
        if (match && !chosen)
            chosen = info;
    }
    return chosen;
}

// Makes the adapter object, then the engine on it, and gives the engine its listener, PIN and
// network before Start. The result is waited for, credentials are printed and stored while the
// engine is still running, and Stop comes last.
int Join(IKrlApi* api, const Options& options) {
    ComPtr<IKrlAdapterInfo> info = ChooseAdapter(api, options.adapter);
    if (!info) {
        std::fprintf(stderr, "krl_join: no %s adapter\n",
                     options.adapter.empty() ? "wireless" : "such");
        return kApiFailed;
    }
    ComPtr<IKrlAdapter> adapter;
    ComPtr<IKrlEngine> engine;
    if (HRESULT result = api->CreateAdapter(info.Get(), adapter.Put()); FAILED(result)) {
        std::fprintf(stderr, "krl_join: CreateAdapter failed (0x%08X)\n",
                     static_cast<unsigned>(result));
        return kApiFailed;
    }
    if (HRESULT result = api->CreateEngine(options.mode, adapter.Get(), nullptr, engine.Put());
        FAILED(result)) {
        std::fprintf(stderr, "krl_join: CreateEngine failed (0x%08X)\n",
                     static_cast<unsigned>(result));
        return kApiFailed;
    }
    ComPtr<CJoinListener> listener = CJoinListener::Create();
    // Set before Start, so that the first events of the run already reach the listener.
    engine->SetListener(listener.Get());
    if (!options.pin.empty()) {
        ComBstr pin(options.pin);
        engine->SetPin(pin.Get());
    }
    if (options.mode == KrlEngMode_ConfigureAp) {
        ComPtr<IKrlAttrList> ap = FirstSetupAp(adapter.Get());
        if (!ap) {
            std::fprintf(stderr, "krl_join: no access point announces Simple Configuration\n");
            return kRunFailed;
        }
        std::printf("access point \"%s\"\n", TextItem(ap.Get(), KrlAttr_SSID).c_str());
        ComPtr<IKrlAttrList> network = NewNetwork(api, ap.Get(), options);
        // The tests run from left to right, so a null network is never handed to SetCredentials.
        if (!network || FAILED(engine->SetAp(ap.Get())) ||
            FAILED(engine->SetCredentials(network.Get()))) {
            std::fprintf(stderr, "krl_join: the new network could not be set\n");
            return kApiFailed;
        }
    }
    engine->Start();
    // A timeout comes back as kRunFailed, the same as a failed protocol, and still goes through
    // Stop below.
    int result = listener->WaitForEnd(options.timeout_seconds);
    if (result == kSuccess && options.mode == KrlEngMode_ConfigureAp) {
        std::printf("access point set to ssid \"%s\"\n", Utf16ToUtf8(options.ssid).c_str());
    } else if (result == kSuccess) {
        PrintCredentials(engine.Get(), options.show_key);
        for (const char16_t* store : options.stores) {
            // A failing store does not keep the next one from being tried. The last failure sets
            // the status: 3 from the first store and success from the second gives 3, while 3 and
            // then 1 gives 1.
            if (const int stored = StoreCredential(engine.Get(), adapter.Get(), store);
                stored != kSuccess)
                result = stored;
        }
    }
    // Reached after success, failure and timeout alike. The engine is stopped first and then gives
    // up the listener, before the local references go at the return.
    engine->Stop();
    engine->SetListener(nullptr);
    return result;
}

constexpr char16_t kProgId[] = u"Pairapi.KrlApi";

// What a registry error means for the user.
std::string RegistryFault(LSTATUS status) {
    // Read only to name the registry in the message; the database is not opened here.
    const char* variable = std::getenv("KRL_REGISTRY_DB");
    const std::string where = variable ? std::string("the registry ") + variable : "the registry";
    switch (status) {
    case ERROR_CANTOPEN:
        return where + " cannot be opened (a folder, or no access?)";
    case ERROR_REGISTRY_CORRUPT:
        return where + " is damaged or not a registry";
    case ERROR_ACCESS_DENIED:
        return where + " cannot be written (read-only, or another user's?)";
    case ERROR_CANTWRITE:
        return where + " is busy (held by another process)";
    default:
        return where + " cannot be read (error " + std::to_string(status) + ")";
    }
}

// Why the setup API's server could not be loaded: the loader's own message.
std::string LoadFault(const CLSID& clsid) {
    // An HRESULT carries no loader message, so the steps are repeated by hand: read the library's
    // path from the default value of the class's InprocServer32 key, then load it with dlopen to
    // get the text of the error.
    HKEY key = nullptr;
    const std::u16string path = u"CLSID\\" + GuidToString(clsid) + u"\\InprocServer32";
    std::u16string library(1024, u'\0');
    // The registry call counts in bytes, not characters: 1024 characters of 2 bytes make 2048.
    DWORD bytes = static_cast<DWORD>(library.size() * sizeof(char16_t));
    DWORD type = 0;
    const bool found =
        RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS &&
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(library.data()),
                         &bytes) == ERROR_SUCCESS;
    if (key)
        RegCloseKey(key);
    if (!found)
        return "its library is not registered";
    // The buffer is still 1024 characters long with zeros after the path, so it is cut at the
    // first null before it is converted and put into the message.
    library.resize(std::char_traits<char16_t>::length(library.c_str()));
    if (void* loaded = dlopen(Utf16ToUtf8(library).c_str(), RTLD_NOW)) {
        // The library loads after all, so the fault lies in what comes after loading. The handle
        // was opened only for this test and is closed again.
        dlclose(loaded);
        return "its library " + Utf16ToUtf8(library) + " loads, but gives no class object";
    }
    // dlerror describes the latest failure of the dl functions, so no other dl call may come
    // between dlopen and this line. The text is copied into the returned string.
    return dlerror();
}

// The setup API's root object, or null after saying what failed.
ComPtr<IKrlApi> CreateApi() {
    HKEY key = nullptr;
    // Opens the key only for its status, which tells a missing registration from a registry that
    // cannot be read. The lookup by CLSIDFromProgID further down reports just one HRESULT, so this
    // has to come first.
    const LSTATUS status = RegOpenKeyExW(
        HKEY_CLASSES_ROOT, (std::u16string(kProgId) + u"\\CLSID").c_str(), 0, KEY_READ, &key);
    if (key)
        RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND) {
        std::fprintf(stderr, "krl_join: the setup API (Pairapi.KrlApi) is not registered\n");
        return {};
    }
    if (status != ERROR_SUCCESS) {
        std::fprintf(stderr, "krl_join: %s\n", RegistryFault(status).c_str());
        return {};
    }
    CLSID clsid{};
    if (HRESULT result = CLSIDFromProgID(kProgId, &clsid); result != S_OK) {
        std::fprintf(stderr, "krl_join: Pairapi.KrlApi names no valid class (0x%08X)\n",
                     static_cast<unsigned>(result));
        return {};
    }
    ComPtr<IKrlApi> api;
    const HRESULT result =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IidOf<IKrlApi>, api.PutVoid());
    // Only this result leads to another load attempt for the loader's message; other failures show
    // their code. Both go on to the return, where api is null because CoCreateInstance gives no
    // object on failure.
    if (result == CO_E_DLLNOTFOUND) {
        std::fprintf(stderr, "krl_join: the setup API could not be loaded: %s\n",
                     LoadFault(clsid).c_str());
    } else if (result != S_OK) {
        std::fprintf(stderr, "krl_join: the setup API could not be created (0x%08X)\n",
                     static_cast<unsigned>(result));
    }
    return api;
}

// Says what an Initialize failure means.
void ExplainInitializeFailure(HRESULT result) {
    std::fprintf(stderr, "krl_join: Initialize failed (0x%08X)", static_cast<unsigned>(result));
    // The line begun above is still open: other errors just end it here, while this one goes on
    // with the cause.
    if (result != KrlError_ImdInitializeFailed) {
        std::fprintf(stderr, "\n");
        return;
    }
    // The simulated driver is found through the configuration its variable names.
    const char* config = std::getenv("KRL_DRIVER_CONFIG");
    std::fprintf(stderr, ": the adapter's driver could not be opened (%s)\n",
                 config == nullptr || *config == '\0'
                     ? "KRL_DRIVER_CONFIG, the simulated driver's configuration, is not set"
                     : "see the driver's message above");
}

// The API object lives in this function and not in main, so that its reference is released at the
// return, before main calls CoUninitialize.
int RunClient(const Options& options) {
    ComPtr<IKrlApi> api = CreateApi();
    if (!api)
        return kApiFailed;
    // Comes before Initialize, so a PIN can be generated even when the adapter's driver cannot be
    // opened.
    if (options.generate_pin) {
        ComBstr pin;
        if (api->GeneratePin(pin.Put()) != S_OK)
            return kApiFailed;
        std::printf("%s\n", Text(pin.Get()).c_str());
        return kSuccess;
    }
    if (HRESULT result = api->Initialize(); FAILED(result)) {
        ExplainInitializeFailure(result);
        return kApiFailed;
    }
    return Join(api.Get(), options);
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments are checked before COM is set up, so a bad command line touches neither the
    // registry nor the setup API. The usage text follows the specific message that ParseArguments
    // has printed.
    const std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) {
        Usage();
        return kBadArguments;
    }
    // In the multithreaded apartment, calls into the listener need no message loop on this thread,
    // which sits blocked in WaitForEnd during the run.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const int result = RunClient(*options);
    CoUninitialize();
    return result;
}
