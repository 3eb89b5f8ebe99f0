// The readers of what a device sends, on hostapd's captured answers and on the malformed,
// oversized and hostile variants that must be refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "description_reader.h"
#include "device_url.h"
#include "notify_body.h"
#include "scpd_reader.h"
#include "soap_message.h"
#include "ssdp_message.h"
#include "upnp/upnp.h"

namespace {

// Reads a captured file in binary mode, so its line endings reach the reader unchanged. A missing
// file reads as empty text, which marks the test failed but lets it run on.
std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(UPNP_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// An element nested `depth` times.
std::string Nested(int depth) {
    // As many closing tags as opening ones follow, so the text is balanced at any depth. A depth
    // of 0 gives an empty string.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// Covers both kinds of datagram that one reader handles: the answer to a search and the
// unsolicited NOTIFY, told apart by the announcement flag.
TEST(SsdpMessage, ReadsHostapdsAnswerAndRefusesBadOnes) {
    std::optional<upnp::SsdpMessage> answer =
        upnp::ReadSsdpMessage(Fixture("hostapd_ssdp_answer.txt"));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->announcement);
    EXPECT_EQ(answer->location, "http://10.118.0.1:49152/wps_device.xml");
    EXPECT_EQ(answer->target, "urn:schemas-wifialliance-org:device:WFADevice:1");
    // The udn is the uuid part of the USN alone. In the byebye below, uuid:1234::upnp:rootdevice
    // is cut at the double colon and gives uuid:1234.
    EXPECT_EQ(answer->udn, "uuid:87654321-9abc-def0-1234-56789abcdef0");

    // A byebye carries no LOCATION and is still accepted, while a search answer without one is
    // among the refused datagrams below. The requirement therefore depends on the kind of message.
    std::optional<upnp::SsdpMessage> byebye = upnp::ReadSsdpMessage(
        "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: upnp:rootdevice\r\n"
        "NTS: ssdp:byebye\r\nUSN: uuid:1234::upnp:rootdevice\r\n\r\n");
    ASSERT_TRUE(byebye);
    EXPECT_TRUE(byebye->announcement);
    EXPECT_EQ(byebye->subtype, "ssdp:byebye");
    EXPECT_EQ(byebye->udn, "uuid:1234");

    const std::string good_headers = "LOCATION: http://10.0.0.1/d.xml\r\nST: upnp:rootdevice\r\n";
    // With the 60 fillers X-0 to X-59 this comes to 63 headers: USN, LOCATION, ST and the fillers.
    // Each of them is short and has a colon, unlike the long and the colonless cases in the list.
    std::string many = "HTTP/1.1 200 OK\r\nUSN: uuid:1\r\n" + good_headers;
    for (int i = 0; i < 60; ++i)
        many += "X-" + std::to_string(i) + ": 1\r\n";
    const std::string refused[] = {
        "",
        "HTTP/1.1 404 Not Found\r\nUSN: uuid:1\r\n" + good_headers,
        "HTTP/1.1 200 OK\r\nUSN: urn:x\r\n" + good_headers,  // no uuid
        "HTTP/1.1 200 OK\r\nUSN: uuid:\r\n" + good_headers,
        "HTTP/1.1 200 OK\r\nUSN: uuid:1\r\nST: upnp:rootdevice\r\n",  // no LOCATION
        "HTTP/1.1 200 OK\r\nUSN: uuid:1\r\nno colon here\r\n" + good_headers,
        "HTTP/1.1 200 OK\r\nUSN: uuid:1\r\nX: " + std::string(3000, 'a') + "\r\n" + good_headers,
        many,
    };
    // Only the first 60 characters are printed on failure, which is enough to tell the cases apart
    // without dumping the 3000-character header.
    for (const std::string& datagram : refused)
        EXPECT_FALSE(upnp::ReadSsdpMessage(datagram)) << datagram.substr(0, 60);
}

// Checks that the reader hands over the values as the document has them. The service URLs stay
// relative here; turning them into full ones is the job of DeviceUrl, tested at the end.
TEST(Description, ReadsHostapdsDeviceAndService) {
    std::optional<upnp::Description> description =
        upnp::ReadDescription(Fixture("hostapd_description.xml"));
    ASSERT_TRUE(description);
    EXPECT_EQ(description->device.udn, u"uuid:87654321-9abc-def0-1234-56789abcdef0");
    EXPECT_EQ(description->device.type, u"urn:schemas-wifialliance-org:device:WFADevice:1");
    EXPECT_EQ(description->device.friendly_name, u"PeerAp UPnP");
    EXPECT_EQ(description->device.model_name, u"WiredAp");
    EXPECT_TRUE(description->url_base.empty());
    // This has to be an ASSERT, because the next line indexes the first entry and would read past
    // an empty list.
    ASSERT_EQ(description->services.size(), 1u);
    const upnp::ServiceEntry& service = description->services[0];
    EXPECT_EQ(service.id, "urn:wifialliance-org:serviceId:WFAWLANConfig1");
    EXPECT_EQ(service.type, "urn:schemas-wifialliance-org:service:WFAWLANConfig:1");
    EXPECT_EQ(service.scpd_url, "wps_scpd.xml");
    EXPECT_EQ(service.control_url, "wps_control");
    EXPECT_EQ(service.event_url, "wps_event");
}

TEST(Description, RefusesIncompleteOversizedAndDeepDocuments) {
    const std::string device_head = "<root><device><deviceType>t</deviceType>";
    // Builds 17 services with distinct ids i0 to i16. Each has a type and a control URL, so none
    // repeats the fault of the incomplete service in the list below.
    std::string many_services = device_head + "<UDN>uuid:1</UDN><serviceList>";
    for (int i = 0; i < 17; ++i)
        many_services += "<service><serviceType>t</serviceType><serviceId>i" + std::to_string(i) +
                         "</serviceId><controlURL>c</controlURL></service>";
    many_services += "</serviceList></device></root>";
    std::string oversized = Fixture("hostapd_description.xml");
    // The padding is an XML comment placed before the closing root tag, so the document stays well
    // formed and keeps its device while growing by 70007 characters. If the captured file lacked
    // that tag, find would return npos and insert would throw.
    oversized.insert(oversized.find("</root>"), "<!--" + std::string(70000, 'x') + "-->");
    const std::string refused[] = {
        "",
        "<root>",                                           // not well-formed
        "<root><device><UDN>uuid:1</UDN></device></root>",  // no type
        device_head + "</device></root>",                   // no UDN
        device_head +
            "<UDN>uuid:1</UDN><serviceList><service><serviceId>i</serviceId></service>"
            "</serviceList></device></root>",  // a service without type and control URL
        many_services,
        oversized,
        "<root><device>" + Nested(40) + "</device></root>",
    };
    for (const std::string& body : refused)
        EXPECT_FALSE(upnp::ReadDescription(body)) << body.substr(0, 80);

    // An external entity is never loaded: its reference stays text.
    std::optional<upnp::Description> entity = upnp::ReadDescription(
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><root><device>"
        "<deviceType>&x;</deviceType><UDN>uuid:1</UDN></device></root>");
    // The document is accepted rather than refused, because the unexpanded reference counts as a
    // device type. The type is then just its three characters.
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->device.type, u"&x;");
}

// An argument in the SCPD names a state variable rather than a type, so the types checked here
// show that the reader has joined the two tables.
TEST(Scpd, ReadsHostapdsActionsInOrderWithTypes) {
    std::optional<upnp::Scpd> scpd = upnp::ReadScpd(Fixture("hostapd_scpd.xml"));
    ASSERT_TRUE(scpd);
    EXPECT_EQ(scpd->actions.size(), 4u);
    // The lookup by at throws if the action is absent, which fails the test. The size is asserted
    // before indexing for the same reason as with the services above.
    const auto& response = scpd->actions.at("PutWLANResponse");
    ASSERT_EQ(response.size(), 3u);
    EXPECT_EQ(response[0].name, "NewMessage");
    EXPECT_EQ(response[0].type, "bin.base64");
    EXPECT_EQ(response[1].name, "NewWLANEventType");
    EXPECT_EQ(response[1].type, "ui1");
    EXPECT_EQ(response[2].name, "NewWLANEventMAC");
    EXPECT_EQ(response[2].type, "string");
    EXPECT_TRUE(response[2].in);
    const auto& put = scpd->actions.at("PutMessage");
    ASSERT_EQ(put.size(), 2u);
    // PutMessage has one argument each way, so it shows that the direction is read for each
    // argument and not for the whole action.
    EXPECT_TRUE(put[0].in);
    EXPECT_FALSE(put[1].in);
    EXPECT_EQ(scpd->variable_types.at("WLANEvent"), "bin.base64");
    EXPECT_EQ(scpd->variable_types.at("STAStatus"), "ui1");
}

TEST(Scpd, RefusesArgumentsWithoutDirectionOrVariable) {
    const std::string table =
        "<serviceStateTable><stateVariable><name>V</name><dataType>ui1</dataType>"
        "</stateVariable></serviceStateTable>";
    // Wraps one argument in an otherwise complete document whose table declares just V, of type
    // ui1. It captures table by reference and so must not outlive it.
    auto with_argument = [&](const std::string& argument) {
        return "<scpd>" + table + "<actionList><action><name>A</name><argumentList><argument>" +
               argument + "</argument></argumentList></action></actionList></scpd>";
    };
    // This is the control case: the same wrapper with a complete argument is accepted, so the
    // wrapped variants below are refused for their argument and not for the frame around it.
    EXPECT_TRUE(upnp::ReadScpd(with_argument(
        "<name>X</name><direction>in</direction><relatedStateVariable>V</relatedStateVariable>")));
    // The wrapped cases have an unknown direction, a variable W that the table does not declare,
    // and no name. The other two break the document itself, with a variable that has no data type
    // and with a foreign root element.
    const std::string refused[] = {
        with_argument("<name>X</name><direction>sideways</direction>"
                      "<relatedStateVariable>V</relatedStateVariable>"),
        with_argument("<name>X</name><direction>in</direction><relatedStateVariable>W</"
                      "relatedStateVariable>"),
        with_argument("<direction>in</direction><relatedStateVariable>V</relatedStateVariable>"),
        "<scpd><serviceStateTable><stateVariable><name>V</name></stateVariable>"
        "</serviceStateTable></scpd>",
        "<notscpd/>",
    };
    for (const std::string& body : refused)
        EXPECT_FALSE(upnp::ReadScpd(body)) << body;
}

TEST(SoapAnswer, ReadsHostapdsAnswerAndFault) {
    // The list names the out arguments the caller expects, and the values come back without their
    // names, so a caller has to match them by position.
    upnp::ActionAnswer answer = upnp::ReadActionAnswer(Fixture("hostapd_get_device_info.xml"),
                                                       "GetDeviceInfo", {"NewDeviceInfo"});
    ASSERT_EQ(answer.result, S_OK);
    ASSERT_EQ(answer.values.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the captured value is left unchecked.
    EXPECT_EQ(answer.values[0].rfind("EEoAARAQIgABBBBH", 0), 0u);  // 0x104A, 0x1022 = 4

    upnp::ActionAnswer fault =
        upnp::ReadActionAnswer(Fixture("hostapd_fault.xml"), "PutMessage", {"NewOutMessage"});
    // The device's own code is kept next to the HRESULT made from it. Code 600 is the first
    // action-specific one and so maps to the base value itself.
    EXPECT_EQ(fault.error_code, 600);
    EXPECT_EQ(fault.result, UPNP_E_ACTION_SPECIFIC_BASE);
}

TEST(SoapAnswer, RefusesWrongMissingAndOversizedAnswers) {
    const std::string envelope_head =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
    const std::string envelope_tail = "</s:Body></s:Envelope>";
    // The wanted Out value comes first and is correct, so finding it early must not get the answer
    // accepted. The 3000 empty elements after it have to count against it.
    std::string many_nodes = envelope_head + "<u:AResponse><Out>1</Out>";
    for (int i = 0; i < 3000; ++i)
        many_nodes += "<x/>";
    many_nodes += "</u:AResponse>" + envelope_tail;
    // Besides the empty body these are a response to another action, one without the expected
    // argument, a fault whose code is not a number, an envelope with nothing in it and the one
    // with too many nodes.
    const std::string refused[] = {
        "",
        envelope_head + "<u:BResponse><Out>1</Out></u:BResponse>" + envelope_tail,  // other action
        envelope_head + "<u:AResponse><Other>1</Other></u:AResponse>" + envelope_tail,
        envelope_head +
            "<s:Fault><detail><UPnPError><errorCode>x</errorCode></UPnPError>"
            "</detail></s:Fault>" +
            envelope_tail,
        envelope_head + envelope_tail,
        many_nodes,
    };
    for (const std::string& body : refused) {
        // All the refusals share one result, so a caller cannot tell a missing argument from a
        // malformed envelope. The unreadable fault gets it too, not a device error.
        EXPECT_EQ(upnp::ReadActionAnswer(body, "A", {"Out"}).result,
                  UPNP_E_ERROR_PROCESSING_RESPONSE)
            << body.substr(0, 120);
    }
}

TEST(SoapAnswer, FaultCodesBecomeResults) {
    // Action-specific codes are offset from 600: 704 is 104 above it, which is 0x68, the end of
    // 0x80040368. Code 412 has no result of its own and becomes the general device error. The cast
    // is needed because the unsigned constant does not fit a signed HRESULT without narrowing.
    const std::pair<int, HRESULT> cases[] = {
        {401, UPNP_E_INVALID_ACTION},
        {402, UPNP_E_INVALID_ARGUMENTS},
        {501, UPNP_E_ACTION_REQUEST_FAILED},
        {600, UPNP_E_ACTION_SPECIFIC_BASE},
        {704, static_cast<HRESULT>(0x80040368u)},
        {899, UPNP_E_ACTION_SPECIFIC_MAX},
        {412, UPNP_E_DEVICE_ERROR},
    };
    for (const auto& [code, result] : cases)
        EXPECT_EQ(upnp::FaultResult(code), result) << code;
}

TEST(SoapRequest, ArgumentsGoInOrderAndEscaped) {
    const std::string request = upnp::BuildActionRequest(
        "urn:schemas-wifialliance-org:service:WFAWLANConfig:1", "PutWLANResponse",
        {{"NewMessage", "EEo="}, {"NewWLANEventType", "2"}, {"NewWLANEventMAC", "a<b&"}});
    // One unbroken search string covers the action element and its three arguments, so it fails if
    // their order changes or anything is put between them. The last value proves the escaping: its
    // less-than sign and ampersand must arrive as entities.
    EXPECT_NE(request.find("<u:PutWLANResponse xmlns:u=\"urn:schemas-wifialliance-org:service:"
                           "WFAWLANConfig:1\"><NewMessage>EEo=</NewMessage><NewWLANEventType>2"
                           "</NewWLANEventType><NewWLANEventMAC>a&lt;b&amp;</NewWLANEventMAC>"),
              std::string::npos)
        << request;
    EXPECT_EQ(request.rfind("<?xml version=\"1.0\"?><s:Envelope", 0), 0u) << request;
}

// The properties come back as a list of name and value pairs in document order, so they are
// checked by index. Values stay wire text here, with STAStatus as the string 1.
TEST(NotifyBody, ReadsHostapdsPropertySet) {
    std::optional<upnp::PropertyList> properties =
        upnp::ReadPropertySet(Fixture("hostapd_notify.xml"));
    ASSERT_TRUE(properties);
    ASSERT_EQ(properties->size(), 3u);
    EXPECT_EQ((*properties)[0], (std::pair<std::string, std::string>{"STAStatus", "1"}));
    EXPECT_EQ((*properties)[1].first, "APStatus");
    EXPECT_EQ((*properties)[2].first, "WLANEvent");
    EXPECT_EQ((*properties)[2].second.rfind("AjAwOjAw", 0), 0u);

    // A property set without a single property is refused rather than read as an empty list, and
    // so is a proper property under the wrong root element.
    const std::string refused[] = {"", "<e:propertyset/>",
                                   "<other><property><A>1</A></property>"
                                   "</other>",
                                   "<e:propertyset>" + Nested(30) + "</e:propertyset>"};
    for (const std::string& body : refused)
        EXPECT_FALSE(upnp::ReadPropertySet(body)) << body.substr(0, 60);
}

// The last argument is the address the result has to stay on. The reference is resolved against
// the base first, and the host of the outcome is then held to that address.
TEST(DeviceUrl, ResolvesAgainstTheBaseAndKeepsToTheDevicesAddress) {
    const std::string base = "http://10.118.0.1:49152/wps_device.xml";
    EXPECT_EQ(upnp::DeviceUrl(base, "wps_control", "10.118.0.1"),
              "http://10.118.0.1:49152/wps_control");
    // A reference that starts with a slash replaces the whole path of the base and keeps its
    // query, while the host and port still come from the base.
    EXPECT_EQ(upnp::DeviceUrl(base, "/a/b?c", "10.118.0.1"), "http://10.118.0.1:49152/a/b?c");
    // Only the address is held fixed, not the port: 80 is accepted although the base uses 49152.
    EXPECT_EQ(upnp::DeviceUrl(base, "http://10.118.0.1:80/x", "10.118.0.1"),
              "http://10.118.0.1:80/x");
    // The URL with a user name is refused even though its host is the right address, and localhost
    // because a name is not the numeric address. The others fail on the host or on a scheme other
    // than http.
    const char* refused[] = {
        "http://10.118.0.9:49152/x",  // another host
        "https://10.118.0.1/x",      "file:///etc/passwd",
        "http://user@10.118.0.1/x",  "http://localhost/x",
    };
    for (const char* url : refused)
        EXPECT_FALSE(upnp::DeviceUrl(base, url, "10.118.0.1")) << url;
    // Without a usable base even a plain relative reference cannot be resolved, so the result is
    // empty.
    EXPECT_FALSE(upnp::DeviceUrl("not a url", "x", "10.118.0.1"));
}

}  // namespace
