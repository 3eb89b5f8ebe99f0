/*
 * Turns the XML of a device description into a Description of UTF-16 device texts and UTF-8
 * service entries. ReadDescription takes the device's texts first, then passes each service
 * element to ReadService. One unusable service makes the whole document fail, and URLs are handed
 * on as written, for the caller to resolve.
 */
#include "description_reader.h"

#include "upnp_limits.h"
#include "win32/text.h"
#include "xml_reader.h"

namespace upnp {
namespace {

std::u16string Wide(const pugi::xml_node& device, std::string_view name) {
    return Utf8ToUtf16(ChildText(device, name));
}

std::optional<ServiceEntry> ReadService(const pugi::xml_node& node) {
    ServiceEntry service{ChildText(node, "serviceType"), ChildText(node, "serviceId"),
                         ChildText(node, "SCPDURL"), ChildText(node, "controlURL"),
                         ChildText(node, "eventSubURL")};
    // The description URL and the event URL may be empty; only type, id and control URL are
    // required.
    if (service.type.empty() || service.id.empty() || service.control_url.empty())
        return std::nullopt;
    return service;
}

}  // namespace

std::optional<Description> ReadDescription(std::string_view body) {
    pugi::xml_document document;
    if (!ParseBounded(body, &document))
        return std::nullopt;
    const pugi::xml_node root = Child(document, "root");
    const pugi::xml_node device = Child(root, "device");
    if (!device)
        return std::nullopt;
    Description description;
    description.url_base = ChildText(root, "URLBase");
    DeviceRecord& record = description.device;
    record.udn = Wide(device, "UDN");
    record.type = Wide(device, "deviceType");
    record.friendly_name = Wide(device, "friendlyName");
    record.manufacturer = Wide(device, "manufacturer");
    record.manufacturer_url = Wide(device, "manufacturerURL");
    record.model_name = Wide(device, "modelName");
    record.model_number = Wide(device, "modelNumber");
    record.model_description = Wide(device, "modelDescription");
    record.model_url = Wide(device, "modelURL");
    record.serial_number = Wide(device, "serialNumber");
    record.upc = Wide(device, "UPC");
    record.presentation_url = Wide(device, "presentationURL");
    // The other texts are optional, but callers identify and filter devices by these two.
    if (record.udn.empty() || record.type.empty())
        return std::nullopt;
    // Without a serviceList the loop has nothing to visit, and the result is a device with no
    // services.
    for (pugi::xml_node node = Child(device, "serviceList").first_child(); node;
         node = node.next_sibling()) {
        // Text, comments and elements of other names are passed over and do not count towards the
        // limit.
        if (node.type() != pugi::node_element || LocalName(node) != "service")
            continue;
        std::optional<ServiceEntry> service = ReadService(node);
        // Tested before the entry is added, so exactly kMaxServices services are accepted and one
        // more refuses the document.
        if (!service || description.services.size() == kMaxServices)
            return std::nullopt;
        description.services.push_back(std::move(*service));
    }
    return description;
}

}  // namespace upnp
