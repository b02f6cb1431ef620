#include "vorn/text/markdown/EngineProcess.h"

#include "narv/core/Exception.h"
#include "narv/sys/SpecialPath.h"
#include "narv/sys/linux/WorkerProcess.h"
#include "vorn/text/markdown/EngineMemory.h"
#include "vorn/text/markdown/Markdown.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn::text::markdown {

namespace {

using narv::sys::linux::WorkerProcess;
using narv::sys::linux::waitReadable;

// The engine recurses as deep as the text nests: up to 224 bytes of stack
// per byte of text (a run of '>'), 28 for emphasis runs, under 2 for most
// kinds. Twice the worst, for any text up to maxTextBytes: address space,
// of which only what the engine touches costs memory, within the memory
// limit.
constexpr std::uint64_t stackBytes = std::uint64_t{512} * maxTextBytes + (std::uint64_t{8} << 20);

std::atomic<EngineWait> engineWait{nullptr};
std::atomic<ProgramEnding> programEnding{nullptr};

struct Engine {
    WorkerProcess process;
    std::uint64_t memoryLimit; // 0: none
};

// The idle engine kept for the next conversion. Ended with the process that
// started it, not with a copy of it made by fork.
struct Kept {
    std::mutex mutex;
    std::unique_ptr<Engine> engine;
    pid_t owner = getpid();
    ~Kept() {
        if (getpid() != owner) {
            (void)engine.release();
        }
    }
};
Kept kept;

std::uint64_t memoryLimit() noexcept {
    // The sanitizers reserve terabytes of address space: no limit can hold.
#ifdef PELLORA_SANITIZED
    return 0;
#else
    return engineMemoryBudget();
#endif
}

std::unique_ptr<Engine> startEngine() {
    const std::uint64_t limit = memoryLimit();
    static const std::string program = narv::sys::programFolder() + "pellora-engine";
    try {
        return std::unique_ptr<Engine>(new Engine{WorkerProcess(program, {limit, stackBytes}), limit});
    } catch (const narv::core::IOException& e) {
        throw MarkdownException("the engine could not be started: " + e.message());
    }
}

std::unique_ptr<Engine> takeEngine() {
    std::unique_ptr<Engine> engine;
    {
        const std::lock_guard lock(kept.mutex);
        engine = std::move(kept.engine);
    }
    // One that died while idle (killed, say) is of no more use, nor one of
    // another limit (a test's).
    return engine != nullptr && !engine->process.hungUp() && engine->memoryLimit == memoryLimit()
               ? std::move(engine)
               : startEngine();
}

void keepEngine(std::unique_ptr<Engine> engine) {
    const std::lock_guard lock(kept.mutex);
    if (kept.engine == nullptr) {
        kept.engine = std::move(engine);
    }
}

// Why the engine's process ended: it is killed first if it has not.
std::string endOf(Engine& engine) {
    const int status = engine.process.stop();
    if (WIFEXITED(status) && WEXITSTATUS(status) == engineOutOfMemoryStatus) {
        return engine.memoryLimit == 0 ? "the engine needed more memory than this machine can give for this document"
                                       : "the engine needed more than " + std::to_string(engine.memoryLimit >> 20) +
                                             " MiB of memory for this document";
    }
    if (WIFSIGNALED(status)) {
        return "the engine stopped on this document (signal " + std::to_string(WTERMSIG(status)) + ")";
    }
    return "the engine stopped on this document (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

class Job final : public EngineJob {
public:
    explicit Job(int socket) : socket_(socket) {}
    bool done() const override { return waitReadable(socket_, 0); }
    bool waitFor(std::chrono::milliseconds time) const override {
        return waitReadable(socket_, static_cast<int>(std::min<std::chrono::milliseconds::rep>(time.count(), INT_MAX)));
    }
    int descriptor() const override { return socket_; }

private:
    int socket_;
};

} // namespace

void setEngineWait(EngineWait wait, ProgramEnding ending) noexcept {
    engineWait.store(wait);
    programEnding.store(ending);
}

EngineReply convertInEngine(std::uint32_t flags, std::string_view text, std::string_view base) {
    const std::string gaveUp =
        std::string(Markdown::className) + " gave up waiting for the engine: the program is ending";
    if (const ProgramEnding ending = programEnding.load(); ending != nullptr && ending()) {
        throw MarkdownException(gaveUp);
    }
    std::unique_ptr<Engine> engine = takeEngine();
    const int socket = engine->process.socket();
    if (!writeRequest(socket, flags, text, base)) {
        throw MarkdownException(endOf(*engine));
    }
    Job job(socket);
    const EngineWait wait = engineWait.load();
    if (wait != nullptr ? !wait(job) : !waitReadable(socket, -1)) {
        engine->process.stop();
        throw MarkdownException(gaveUp);
    }
    std::optional<EngineReply> reply;
    try {
        reply = readReply(socket);
    } catch (const EngineExchangeError& e) {
        engine->process.stop();
        throw MarkdownException(std::string("the engine's reply could not be read: ") + e.what());
    }
    if (!reply) {
        throw MarkdownException(endOf(*engine));
    }
    keepEngine(std::move(engine));
    return std::move(*reply);
}

} // namespace vorn::text::markdown
