// pellora-engine: the engine's process (vorn/text/markdown/EngineProcess.h).
// It answers the requests that come on descriptor 3, one after the other,
// until the program hangs up, and ends at once when the program does, also
// in the middle of a conversion. Its main thread's stack and its memory are
// what the program's limits give it: the engine recurses as deep as a text
// nests and never checks what malloc returns.
#include "vorn/text/markdown/EngineDocument.h"
#include "vorn/text/markdown/EngineExchange.h"
#include "vorn/text/markdown/EngineProcess.h"
#include "vorn/text/markdown/Markdown.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int programSocket = 3;

// The sanitizers have allocators and fault handlers of their own, and no
// memory limit there.
#ifdef PELLORA_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

[[noreturn]] void outOfMemory() {
    _exit(vorn::text::markdown::engineOutOfMemoryStatus);
}

// The main thread's stack: from its top down by the stack limit. A fault
// there is the stack unable to grow, within the memory limit or its own.
std::uintptr_t stackTop = 0;
std::uintptr_t stackRoom = 0;

void onFault(int, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (at < stackTop && stackTop - at <= stackRoom) {
        outOfMemory();
    }
    // Anything else: the default, when the fault comes again on return.
    signal(SIGSEGV, SIG_DFL);
}

// Catches faults on a stack of their own: the main one may be full.
void catchStackFaults() {
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    int top = 0;
    stackTop = reinterpret_cast<std::uintptr_t>(&top);
    stackRoom = stack.rlim_cur;
    static char faultStack[64 << 10];
    const stack_t alternate{faultStack, 0, sizeof faultStack};
    sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_sigaction = &onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGSEGV, &action, nullptr);
}

void* endWithTheProgram(void*) {
    pollfd program{programSocket, POLLRDHUP, 0};
    while (poll(&program, 1, -1) < 0 || program.revents == 0) {
    }
    _exit(0);
}

} // namespace

#ifndef PELLORA_SANITIZED
// An allocation refused under the memory limit ends the process with a
// status that says so, before the engine writes through a null pointer.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);

void* malloc(std::size_t size) {
    void* memory = __libc_malloc(size);
    return memory != nullptr || size == 0 ? memory : (outOfMemory(), nullptr);
}
void* calloc(std::size_t count, std::size_t size) {
    void* memory = __libc_calloc(count, size);
    return memory != nullptr || count == 0 || size == 0 ? memory : (outOfMemory(), nullptr);
}
void* realloc(void* old, std::size_t size) {
    void* memory = __libc_realloc(old, size);
    return memory != nullptr || size == 0 ? memory : (outOfMemory(), nullptr);
}
}
#endif

// Converts one request and writes the reply; false when the program is gone.
bool answer(const vorn::text::markdown::EngineRequest& request) {
    using namespace vorn::text::markdown;
    try {
        EngineDocument document(request.text, request.flags);
        if (!request.base.empty()) {
            document.setBase(request.base);
        }
        return writeReply(programSocket, true,
                          {document.body(), document.title(), document.author(), document.date(),
                           document.toc(), document.css()});
    } catch (const MarkdownException& e) {
        return writeReply(programSocket, false, {e.message()});
    }
}

int main() {
    using vorn::text::markdown::engineBadRequestStatus;
    std::set_new_handler(outOfMemory);
    if (!sanitized) {
        catchStackFaults();
    }
    // A thread that ends the process once the program hangs up (its end),
    // also in the middle of a conversion. A small stack: threads take the
    // main thread's limit by default.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t{64} << 10);
    pthread_t watcher;
    if (pthread_create(&watcher, &attributes, &endWithTheProgram, nullptr) != 0) {
        return engineBadRequestStatus;
    }
    try {
        while (const auto request = vorn::text::markdown::readRequest(programSocket)) {
            if (!answer(*request)) {
                break;
            }
        }
    } catch (const vorn::text::markdown::EngineExchangeError&) {
        return engineBadRequestStatus;
    }
    return 0;
}
