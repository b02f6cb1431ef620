#include "narv/sys/HttpStatus.h"

#include <curl/curl.h>
#include <memory>

namespace narv::sys {

namespace {

struct Head {
    CURL* curl;
    long status = 0;
};

// Ends the transfer at the blank line after the final response's headers:
// the status is known there and the body is not wanted.
std::size_t onHeaderLine(char* line, std::size_t size, std::size_t count, void* head) {
    const std::size_t bytes = size * count;
    const bool blank = (bytes == 2 && line[0] == '\r' && line[1] == '\n') || (bytes == 1 && line[0] == '\n');
    if (!blank) {
        return bytes;
    }
    auto* seen = static_cast<Head*>(head);
    long status = 0;
    curl_easy_getinfo(seen->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) {
        return bytes; // an interim answer (1xx): the final one follows
    }
    seen->status = status;
    return 0;
}

// Any body byte ends the transfer (none should arrive: the head ends it first).
std::size_t onBody(char*, std::size_t, std::size_t, void*) {
    return 0;
}

bool curlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

} // namespace

int httpStatus(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeLimit) noexcept {
    try {
        if (!curlReady() || timeLimit.count() <= 0) {
            return 0;
        }
        const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) {
            return 0;
        }
        Head head{curl.get()};
        const std::string url = "http://" + host + ":" + std::to_string(port) + "/";
        CURL* handle = curl.get();
        // The whole transfer (name lookup included: the resolver runs in a
        // thread of its own) ends at this one deadline.
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLimit.count()));
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        // Straight to the server: a proxy from the environment would answer
        // in its place.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(handle, CURLOPT_HTTP09_ALLOWED, 0L);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeaderLine);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &head);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
        // Ends with an error when the head ends it on purpose; head.status
        // tells whether a whole head arrived.
        curl_easy_perform(handle);
        return static_cast<int>(head.status);
    } catch (...) {
        return 0;
    }
}

} // namespace narv::sys
