#include "narv/sys/HttpStatus.h"

#include "narv/sys/win32/Wide.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <windows.h>
#include <winhttp.h>

namespace narv::sys {

namespace {

// What the caller and the request's callbacks share. The callbacks may run
// until the request handle reports that it is closing, which can come after
// the caller has given up and returned: each side holds a share, and the
// last one frees it.
struct Exchange {
    Exchange() : done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Exchange() {
        if (done != nullptr) {
            CloseHandle(done);
        }
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void release() {
        if (--shares == 0) {
            delete this;
        }
    }
    void finish(DWORD code) {
        status = code;
        SetEvent(done);
    }

    std::atomic<int> shares{1};
    std::atomic<DWORD> status{0};
    HANDLE done;
};

DWORD statusCode(HINTERNET request) {
    DWORD code = 0;
    DWORD size = sizeof(code);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
        return 0;
    }
    return code;
}

void CALLBACK onRequestStatus(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
    auto* exchange = reinterpret_cast<Exchange*>(context);
    if (exchange == nullptr) {
        return;
    }
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        if (!WinHttpReceiveResponse(request, nullptr)) {
            exchange->finish(0);
        }
        break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        // The head is in; the body is never read.
        exchange->finish(statusCode(request));
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        exchange->finish(0);
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        exchange->release();
        break;
    default:
        break;
    }
}

struct InternetHandle {
    explicit InternetHandle(HINTERNET opened) : handle(opened) {}
    ~InternetHandle() {
        if (handle != nullptr) {
            WinHttpCloseHandle(handle);
        }
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;

    HINTERNET handle;
};

// Sends the request and waits for its head until the deadline; 0 when it
// does not come in time. The client works asynchronously so that one wait
// bounds the whole exchange: its own time-outs apply to each step alone.
DWORD exchangeHead(HINTERNET request, Exchange* exchange, ULONGLONG deadline) {
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(exchange);
    if (exchange->done == nullptr ||
        !WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
        return 0;
    }
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof(never))) {
        return 0;
    }
    ++exchange->shares; // the callbacks' share, given back when the handle closes
    if (WinHttpSetStatusCallback(request, onRequestStatus,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
        exchange->release();
        return 0;
    }
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                            context)) {
        return 0;
    }
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG left = deadline > now ? deadline - now : 0;
    if (WaitForSingleObject(exchange->done, static_cast<DWORD>(std::min<ULONGLONG>(left, INFINITE - 1))) !=
        WAIT_OBJECT_0) {
        return 0;
    }
    return exchange->status;
}

} // namespace

int httpStatus(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeLimit) noexcept {
    try {
        if (timeLimit.count() <= 0) {
            return 0;
        }
        const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeLimit.count());
        const auto hostName = text::convert::toUtf16z(host);
        // Straight to the server, with no user agent of our own.
        const InternetHandle session(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
        if (session.handle == nullptr) {
            return 0;
        }
        // No step may outlive the deadline in the background either.
        const int stepLimit = static_cast<int>(std::min<std::int64_t>(timeLimit.count(), INT_MAX));
        WinHttpSetTimeouts(session.handle, stepLimit, stepLimit, stepLimit, stepLimit);
        const InternetHandle connection(WinHttpConnect(session.handle, win32::wide(hostName), port, 0));
        if (connection.handle == nullptr) {
            return 0;
        }
        Exchange* exchange = new Exchange;
        DWORD status = 0;
        {
            const InternetHandle request(WinHttpOpenRequest(connection.handle, L"GET", L"/", nullptr,
                                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                            0));
            if (request.handle != nullptr) {
                status = exchangeHead(request.handle, exchange, deadline);
            }
        }
        exchange->release();
        return static_cast<int>(status);
    } catch (...) {
        return 0;
    }
}

} // namespace narv::sys
