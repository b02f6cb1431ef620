// A test stream that plays a script: each read hands out the next chunk (cut
// to the size asked for, the rest kept for the next read) and then 0; writes
// are collected. It records what was asked of it.
#pragma once

#include "narv/io/Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace narv::io::test {

class ScriptedStream : public Stream {
public:
    // A stream that can seek reports claimedEnd as its end, whatever the
    // chunks hold; its position moves only by seeks.
    explicit ScriptedStream(std::vector<std::string> chunks, bool canSeek = false,
                            std::uint64_t claimedEnd = 0)
        : chunks_(chunks.begin(), chunks.end()), claimedEnd_(claimedEnd) {
        readable = true;
        writeable = true;
        seekable = canSeek;
    }

    std::size_t readSome(void* buffer, std::size_t size) override {
        requests.push_back(size);
        if (chunks_.empty()) {
            return 0;
        }
        std::string& chunk = chunks_.front();
        const std::size_t count = std::min(size, chunk.size());
        std::memcpy(buffer, chunk.data(), count);
        chunk.erase(0, count);
        if (chunk.empty()) {
            chunks_.pop_front();
        }
        return count;
    }

    std::size_t writeSome(const void* buffer, std::size_t size) override {
        const std::size_t count = std::min(size, writeLimit);
        written.append(static_cast<const char*>(buffer), count);
        return count;
    }

    std::uint64_t seek(std::int64_t offset, SeekPos origin) override {
        requireSeekable();
        const std::uint64_t base = origin == SeekPos::Current ? at_
                                   : origin == SeekPos::End   ? claimedEnd_
                                                              : 0;
        at_ = base + static_cast<std::uint64_t>(offset);
        return at_;
    }

    void flush() override { ++flushes; }

    std::vector<std::size_t> requests; // the sizes readSome was asked for
    std::string written;
    std::size_t writeLimit = std::numeric_limits<std::size_t>::max(); // most bytes one write takes
    int flushes = 0;

private:
    std::deque<std::string> chunks_;
    std::uint64_t claimedEnd_;
    std::uint64_t at_ = 0;
};

} // namespace narv::io::test
