/*
 * Resolves a URL with libcurl's URL parser and accepts the result only if it leads to the device
 * by plain http.
 */
#include "device_url.h"

#include <curl/curl.h>

#include <memory>

namespace upnp {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using CurlText = std::unique_ptr<char, TextDeleter>;

// Empty when the part is absent. libcurl allocates the text, so it must go back through curl_free.
std::optional<std::string> Part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
        return std::nullopt;
    CurlText owned(text);
    return std::string(owned.get());
}

}  // namespace

std::optional<std::string> DeviceUrl(std::string_view base, std::string_view relative,
                                     std::string_view device_address) {
    Url url(curl_url());
    const std::string base_text(base);
    const std::string relative_text(relative);
    // The second call resolves against the first: "/desc/root.xml" with "control/1" gives
    // "/desc/control/1". An absolute second URL replaces the base, so the checks below look at the
    // result.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base_text.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, relative_text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    std::optional<std::string> scheme = Part(url.get(), CURLUPART_SCHEME);
    std::optional<std::string> host = Part(url.get(), CURLUPART_HOST);
    if (!scheme || *scheme != "http" || !host || *host != device_address ||
        Part(url.get(), CURLUPART_USER))
        return std::nullopt;
    return Part(url.get(), CURLUPART_URL);
}

}  // namespace upnp
