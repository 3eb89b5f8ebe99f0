/*
 * Runs single HTTP exchanges through libcurl and turns each outcome into an HttpAnswer. Perform
 * builds the header list, has Configure set the options on a handle and runs the transfer, during
 * which OnHeader and OnBody fill the answer through a shared Collected and abort when a bound
 * breaks. HttpExchange uses a handle once, while HttpSession draws from a pool of idle handles and
 * puts them back afterwards. The pool is locked only around taking and returning, so exchanges can
 * run side by side.
 */
#include "http_client.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>
#include <mutex>

#include "upnp/upnp.h"
#include "upnp_limits.h"

namespace upnp {
namespace {

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the callbacks collect; `overrun` is set when a bound is broken (the transfer is then
// aborted by the callback's short answer).
struct Collected {
    HttpAnswer* answer;
    bool overrun = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* context) {
    auto* collected = static_cast<Collected*>(context);
    const size_t bytes = size * count;
    // The bound is inclusive: a body of exactly kMaxBodyBytes passes. Each chunk is checked before
    // it is appended, which also covers answers that announce no length.
    if (collected->answer->body.size() + bytes > kMaxBodyBytes) {
        collected->overrun = true;
        return 0;
    }
    collected->answer->body.append(data, bytes);
    return bytes;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

size_t OnHeader(char* data, size_t size, size_t count, void* context) {
    auto* collected = static_cast<Collected*>(context);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    auto& headers = collected->answer->headers;
    if (line.rfind("HTTP/", 0) == 0) {
        headers.clear();  // a new answer (after 100 Continue)
        return bytes;
    }
    // The split is at the first colon, so "SID: uuid:7" gives the name "SID" and the value
    // "uuid:7".
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return bytes;  // the empty line that ends the headers
    if (bytes > kMaxHeaderBytes || headers.size() == kMaxHeaderCount) {
        collected->overrun = true;
        return 0;
    }
    headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                         std::string(Trim(line.substr(colon + 1))));
    return bytes;
}

void InitialiseOnce() {
    // curl_global_init has to finish before a handle is made; call_once makes concurrent first
    // callers wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Configure(CURL* easy, const HttpRequest& request, curl_slist* headers, Collected* collected) {
    // HttpRequest's default of zero would leave libcurl's limit on the whole transfer off, so
    // callers set a timeout.
    const long timeout = static_cast<long>(request.timeout.count());
    // The chain stops at the first option libcurl refuses, and Perform then reports failure
    // without sending anything. NOSIGNAL keeps libcurl's timeouts from using signals, which do not
    // suit a process with several threads.
    bool set = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http") == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_NOPROXY, "*") == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN,
                                static_cast<long>(kKeptConnectionAge.count())) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                                static_cast<curl_off_t>(kMaxBodyBytes)) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_WRITEDATA, collected) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_HEADERDATA, collected) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    // CURLOPT_POSTFIELDS keeps the pointer instead of copying, so request.body must stay unchanged
    // until curl_easy_perform returns.
    if (!request.body.empty()) {
        set = set &&
              curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                               static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
    }
    // GET is libcurl's default and the body options above switch to POST, so only the other
    // methods need naming.
    if (request.method != "GET" && request.method != "POST")
        set = set &&
              curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
    return set;
}

}  // namespace

std::string HttpAnswer::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), key.size()) == 0)
            return value;
    }
    return std::string();
}

namespace {

// One exchange on `easy` (a new handle or one reset for reuse).
HttpAnswer Perform(CURL* easy, const HttpRequest& request) {
    HttpAnswer answer;
    Collected collected{&answer};
    // A header name with nothing after the colon tells libcurl to leave that header out, so a body
    // goes at once instead of waiting for 100 Continue.
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    for (const std::string& header : request.headers) {
        // curl_slist_append returns null on failure and leaves the old list alone, so the old list
        // still has to be freed here.
        curl_slist* longer = list ? curl_slist_append(list, header.c_str()) : nullptr;
        if (!longer) {
            curl_slist_free_all(list);
            list = nullptr;
            break;
        }
        list = longer;
    }
    std::unique_ptr<curl_slist, ListDeleter> headers(list);
    if (!easy || !headers || !Configure(easy, request, headers.get(), &collected)) {
        answer.result = E_OUTOFMEMORY;
        return answer;
    }
    const CURLcode performed = curl_easy_perform(easy);
    // The overrun is checked first, because a callback's short answer comes back as a write error
    // and would otherwise be taken for a transport failure.
    if (collected.overrun || performed == CURLE_FILESIZE_EXCEEDED) {
        answer.result = UPNP_E_ERROR_PROCESSING_RESPONSE;
    } else if (performed == CURLE_OPERATION_TIMEDOUT) {
        answer.result = UPNP_E_DEVICE_TIMEOUT;
    } else if (performed != CURLE_OK) {
        answer.result = UPNP_E_TRANSPORT_ERROR;
    } else {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    }
    return answer;
}

}  // namespace

void CurlEasyDeleter::operator()(CURL* easy) const {
    curl_easy_cleanup(easy);
}

HttpAnswer HttpExchange(const HttpRequest& request) {
    InitialiseOnce();
    CurlEasy easy(curl_easy_init());
    return Perform(easy.get(), request);
}

HttpAnswer HttpSession::Exchange(const HttpRequest& request) {
    InitialiseOnce();
    CurlEasy easy;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!idle_.empty()) {
            easy = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    // The reset also drops the pointers to the previous call's Collected and header list, which no
    // longer exist.
    if (easy)
        curl_easy_reset(easy.get());  // the options go; the handle's connections stay
    else
        easy.reset(curl_easy_init());
    HttpAnswer answer = Perform(easy.get(), request);
    std::lock_guard<std::mutex> lock(lock_);
    // Past the limit the handle stays in `easy` and is cleaned up on return, along with its
    // connections.
    if (easy && idle_.size() < kMaxIdleHandles)
        idle_.push_back(std::move(easy));
    return answer;
}

}  // namespace upnp
