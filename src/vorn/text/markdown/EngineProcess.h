// Where the engine runs: in a process of its own (pellora-engine, in the
// program folder), with a hard memory limit, so that no text can take the
// program down. One is started when first needed and kept for the later
// conversions; one that has died is replaced by a new one. A conversion
// that asks while the kept one is busy (another thread's, or one started
// from a window's wait) gets one of its own, ended after it.
#pragma once

#include "vorn/text/markdown/EngineExchange.h"

#include <chrono>
#include <cstdint>
#include <string_view>

namespace vorn::text::markdown {

// A conversion handed to the engine's process, as the thread that waits for
// it sees it.
class EngineJob {
public:
    virtual ~EngineJob() = default;

    // Whether the engine has answered or ended.
    virtual bool done() const = 0;
    // Blocks for at most the time; true once the engine has answered or ended.
    virtual bool waitFor(std::chrono::milliseconds time) const = 0;
    // Readable once the engine has answered or ended: for an event loop.
    virtual int descriptor() const = 0;
};

// How a thread waits for the engine: true once the job is done, false when
// the waiter gives it up (the program is ending). Must not throw.
using EngineWait = bool (*)(EngineJob& job);
// Whether the program is ending: then no conversion starts at all. It only
// asks, and must not throw.
using ProgramEnding = bool (*)();

// Every later conversion is waited for so. A null wait blocks until the
// engine answers; a null ending never ends (the start).
void setEngineWait(EngineWait wait, ProgramEnding ending = nullptr) noexcept;

// Converts in the engine's process and waits as setEngineWait() says.
// Raises MarkdownException when the engine refused the text (the binding's
// message), when its process ran out of memory, crashed or was killed
// ("the engine needed more than 768 MiB of memory for this document", "the
// engine stopped on this document (signal 11)"), when it cannot be started,
// and when the wait is given up: the engine's process is then killed.
EngineReply convertInEngine(std::uint32_t flags, std::string_view text, std::string_view base);

// How the engine's process tells the program that it ran out of memory.
inline constexpr int engineOutOfMemoryStatus = 86;
// How it tells that a request was not one.
inline constexpr int engineBadRequestStatus = 87;

} // namespace vorn::text::markdown
