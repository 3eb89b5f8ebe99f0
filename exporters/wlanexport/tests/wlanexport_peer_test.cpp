// The road of one request to its end against hostapd: the example setup application, a client
// process, joins hostapd's network by PIN through the setup API, hands the received credential to
// wlanexport (both created through CoCreateInstance), and the native wireless service's store then
// holds the network's profile with hostapd's SSID and key.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>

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

constexpr GUID kInterface = MakeGuid("6B29FC40-CA47-1067-B31D-00DD010662DA");

// Runs the library's own registration inside this process, so that CoCreateInstance in the client
// can find the class later. It returns void because the ASSERT macros leave a function with a
// plain return.
void RegisterServer(const char* path) {
    void* library = dlopen(path, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto register_server =
        reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(register_server, nullptr);
    ASSERT_EQ(register_server(), S_OK);
}

// Upper-case hex, two digits for each byte: "AP1" gives 415031. Going through unsigned char keeps
// a byte such as 0xC3 at 195; as a negative char it would be widened to FFFFFFC3 and cut to "FF".
std::string Hex(const std::string& text) {
    std::string hex;
    char digits[3];
    for (unsigned char byte : text) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        hex += digits;
    }
    return hex;
}

// The text of the first element named `name` of the stored document.
std::string ElementText(xmlNode* node, const char* name) {
    // Depth first, in document order: a node is tested before its children and its children before
    // the next sibling, so the earliest element of that name wins over later or deeper ones.
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE &&
            std::string(reinterpret_cast<const char*>(node->name)) == name) {
            xmlChar* content = xmlNodeGetContent(node);
            std::string text = reinterpret_cast<const char*>(content);
            xmlFree(content);
            return text;
        }
        // An empty text from the children counts as not found, and the search goes on with the
        // next sibling.
        if (std::string text = ElementText(node->children, name); !text.empty())
            return text;
    }
    return {};
}

TEST(WlanexportPeer, AJoinedNetworksProfileIsInTheNativeWirelessStore) {
    KRL_REQUIRE_PEER_TESTS();
    PeerNetwork network("w");
    ASSERT_TRUE(network.Ready()) << network.Error();
    const ApNetwork ap;
    HostapdPeer hostapd(network, ap);
    ASSERT_TRUE(hostapd.Ready()) << hostapd.Log();
    // The client below must be given the same PIN. Its last digit is a checksum: 3*(1+3+5+7) +
    // (2+4+6) = 60, already a multiple of ten, so the digit is 0.
    ASSERT_TRUE(hostapd.WpsPin("12345670"));
    RegisterServer(PAIRAPI_LIBRARY);
    RegisterServer(WLANEXPORT_LIBRARY);

    ScElement sc;
    const std::string config =
        "device ZUZORERI\n" +
        EngineAdapterSection(krltest::MacText(krltest::RandomMacAddress()),
                             network.StationInterface(), network.StationNamespace()) +
        AccessPointSection(krltest::MacText(network.ApMac()), ap.ssid, &sc);
    const std::string config_path = WlanEnvironment::StoreRoot() + "-driver.conf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the client starts.
    std::ofstream(config_path) << config;
    ChildProcess client(KRL_JOIN, {"--pin", "12345670", "--timeout", "60", "--store", "wlan"},
                        {{"KRL_DRIVER_CONFIG", config_path}, {"KRL_DRIVER_LIBRARY", SIMDRIVER}});
    ASSERT_TRUE(client.Started());
    ASSERT_EQ(client.Wait(), 0) << hostapd.Log();

    const std::string file = wlan::test::ProfileFolder(kInterface) + "/" + Hex(ap.ssid) + ".xml";
    xmlDoc* document = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    ASSERT_NE(document, nullptr) << file;
    xmlNode* root = xmlDocGetRootElement(document);
    EXPECT_EQ(ElementText(root, "name"), ap.ssid);
    EXPECT_EQ(ElementText(root, "hex"), Hex(ap.ssid));
    const std::string key = ElementText(root, "keyMaterial");
    // Either form opens the network, since the PSK is derived from the passphrase and the SSID.
    EXPECT_TRUE(key == ap.passphrase || key == krltest::DerivedPsk(ap)) << key;
    EXPECT_EQ(ElementText(root, "authentication"), "WPA2PSK");
    EXPECT_EQ(ElementText(root, "encryption"), "AES");
    xmlFreeDoc(document);
}

}  // namespace
