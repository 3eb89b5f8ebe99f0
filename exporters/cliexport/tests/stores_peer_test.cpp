// The road of one request to its end against hostapd: the example setup application, a client
// process, joins hostapd's network by PIN through the setup API and hands the received credential
// to both profile stores (all three created through CoCreateInstance). The native wireless
// service's store then holds the network's profile document and the client library's store its
// profile record, each with hostapd's SSID and key, activated on the adapter that joined.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <memory>

#include "clientcore/clientcore.h"
#include "com/inproc_server.h"
#include "pairapi_testing/engine_test_support.h"
#include "peer_testing/hostapd_peer.h"
#include "peer_testing/peer_tests.h"
#include "registry_testing/child_process.h"
#include "registry_testing/temp_registry.h"
#include "wlan/test_hooks.h"
#include "wlan_testing/wlan_environment.h"

namespace {

using krltest::ApNetwork;
using krltest::HostapdPeer;
using krltest::PeerNetwork;

// Selects the folder in which the wireless service's profile is looked for, so the client must
// have joined on the interface with this id.
constexpr GUID kInterface = MakeGuid("6B29FC40-CA47-1067-B31D-00DD010662DA");

// A failed ASSERT here leaves only this function, so SetUp goes on to the next server, but the
// fatal failure still keeps the test body from running. The library is left loaded.
void RegisterServer(const char* path) {
    void* library = dlopen(path, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto register_server =
        reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(register_server, nullptr);
    ASSERT_EQ(register_server(), S_OK);
}

std::string Hex(const std::string& text) {
    std::string hex;
    char digits[3];
    // unsigned char keeps bytes above 7F from being sign-extended to more than two digits. "Home"
    // becomes "486F6D65".
    for (unsigned char byte : text) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        hex += digits;
    }
    return hex;
}

// The text of the first element named `name` of a document.
std::string ElementText(xmlNode* node, const char* name) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE &&
            std::string(reinterpret_cast<const char*>(node->name)) == name) {
            // The content includes the text of nested elements. It is copied and then freed with
            // xmlFree, because libxml2 allocated it.
            xmlChar* content = xmlNodeGetContent(node);
            std::string text = reinterpret_cast<const char*>(content);
            xmlFree(content);
            return text;
        }
        // Goes depth first, so the first match in document order wins. An empty result counts as
        // not found, so the search passes over an empty element inside a subtree and goes on.
        if (std::string text = ElementText(node->children, name); !text.empty())
            return text;
    }
    return {};
}

std::string Narrow(const std::u16string& text) {
    // Cuts each UTF-16 unit to one byte, which is correct only for ASCII text such as the SSID and
    // keys here.
    return std::string(text.begin(), text.end());
}

class StoresPeer : public ::testing::Test {
protected:
    void SetUp() override {
        KRL_REQUIRE_PEER_TESTS();
        network_ = std::make_unique<PeerNetwork>("s");
        ASSERT_TRUE(network_->Ready()) << network_->Error();
        hostapd_ = std::make_unique<HostapdPeer>(*network_, ap_);
        ASSERT_TRUE(hostapd_->Ready()) << hostapd_->Log();
        // The PIN must be set before the client starts, and must equal its --pin argument.
        ASSERT_TRUE(hostapd_->WpsPin("12345670"));
        RegisterServer(PAIRAPI_LIBRARY);
        RegisterServer(WLANEXPORT_LIBRARY);
        RegisterServer(CLIEXPORT_LIBRARY);
    }

    bool IsHostapdsKey(const std::string& key) const {
        // Either form passes, since a WPS credential may carry the passphrase or the 64-digit key
        // derived from it and the SSID.
        return key == ap_.passphrase || key == krltest::DerivedPsk(ap_);
    }

    // The adapter's section: bridged to the station's end for the client, simulated for this
    // process, which only reads the stores.
    std::string Config(const std::string& mac, bool bridged) const {
        return "device ZUZORERI\ndevice GAVEX\n" +
               (bridged ? EngineAdapterSection(mac, network_->StationInterface(),
                                               network_->StationNamespace())
                        : EngineAdapterSection(mac)) +
               AccessPointSection(krltest::MacText(network_->ApMac()), ap_.ssid, &sc_);
    }

    ApNetwork ap_;
    ScElement sc_;
    // Declared before hostapd_, so it is destroyed after it: hostapd stops while its network still
    // exists.
    std::unique_ptr<PeerNetwork> network_;
    std::unique_ptr<HostapdPeer> hostapd_;
};

TEST_F(StoresPeer, AJoinedNetworkIsStoredByBothStores) {
    // Goes into both configurations, so this process sees the same adapter, by address, on which
    // the client joined.
    const std::string mac = krltest::MacText(krltest::RandomMacAddress());
    const std::string client_config = WlanEnvironment::StoreRoot() + "-client.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // client starts.
    std::ofstream(client_config) << Config(mac, true);
    WlanEnvironment::WriteDriverConfig(Config(mac, false));
    // The environment gives the client its own bridged configuration, and the two --store options
    // make it hand the credential to both stores in one run.
    ChildProcess client(
        KRL_JOIN, {"--pin", "12345670", "--timeout", "60", "--store", "wlan", "--store", "client"},
        {{"KRL_DRIVER_CONFIG", client_config}, {"KRL_DRIVER_LIBRARY", SIMDRIVER}});
    ASSERT_TRUE(client.Started());
    // The stores are read only after the client has ended with exit code 0, so no write is still
    // under way.
    ASSERT_EQ(client.Wait(), 0) << hostapd_->Log();

    // The file name is the SSID in hex, the same text as the document's "hex" element checked
    // below.
    const std::string file = wlan::test::ProfileFolder(kInterface) + "/" + Hex(ap_.ssid) + ".xml";
    xmlDoc* document = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    ASSERT_NE(document, nullptr) << file;
    xmlNode* root = xmlDocGetRootElement(document);
    EXPECT_EQ(ElementText(root, "name"), ap_.ssid);
    EXPECT_EQ(ElementText(root, "hex"), Hex(ap_.ssid));
    EXPECT_TRUE(IsHostapdsKey(ElementText(root, "keyMaterial")));
    EXPECT_EQ(ElementText(root, "authentication"), "WPA2PSK");
    xmlFreeDoc(document);

    Clientcore* library = WcLoadAPI2(WC_API_VERSION, nullptr);
    ASSERT_NE(library, nullptr);
    WcProfileManager* profiles = library->GetProfileManager(0);
    ASSERT_NE(profiles, nullptr);
    // The profile was written by another process, so the manager is told to refresh before the
    // lookup by name.
    profiles->RefreshFromStorage(0);
    WcProfile* profile = nullptr;
    const std::u16string name = u"Profile - " + std::u16string(ap_.ssid.begin(), ap_.ssid.end());
    ASSERT_EQ(profiles->GetProfileByName(&profile, name), WC_STATUS_SUCCESS);
    WcProfileData data;
    ASSERT_EQ(profile->GetData(&data), WC_STATUS_SUCCESS);
    EXPECT_EQ(Narrow(data.ssids[0]), ap_.ssid);
    EXPECT_TRUE(IsHostapdsKey(Narrow(data.key))) << Narrow(data.key);
    EXPECT_EQ(data.authentication, WC_AUTH_WPA2PSK);
    EXPECT_EQ(data.encryption, WC_ENCRYPTION_AES);
    EXPECT_EQ(data.securityType, WC_SECURITY_PSK);
    WcAdapterManager* adapters = library->GetAdapterManager(0);
    ASSERT_NE(adapters, nullptr);
    WcAdapter* adapter = nullptr;
    // Index 0 is enough because Config writes a single adapter section.
    ASSERT_EQ(adapters->GetAdapter(0, &adapter), WC_STATUS_SUCCESS);
    WcAdapterConfig* config = nullptr;
    std::u16string active;
    ASSERT_EQ(adapter->GetAdapterConfig(&config, 0), WC_STATUS_SUCCESS);
    EXPECT_EQ(config->GetActiveProfileName(&active), WC_STATUS_SUCCESS);
    EXPECT_EQ(active, name);
    // The adapter is released on its own, and before the root. The managers, profile and
    // configuration have no release here.
    adapter->Release();
    library->Release();
}

}  // namespace
