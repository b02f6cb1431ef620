// A scripted web server on 127.0.0.1, on a thread of its own: it takes one
// connection after another, reads each request's head and plays the same
// answer to every one.
#pragma once

#include "support/LoopbackSocket.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace support {

// Bytes sent after a pause.
struct Chunk {
    std::chrono::milliseconds pause;
    std::string bytes;
};

// A whole answer with the status line and no body, sent at once; the
// server then closes the connection.
inline std::vector<Chunk> httpAnswer(const std::string& statusLine, const std::string& headers = "") {
    return {{std::chrono::milliseconds(0),
             statusLine + "\r\n" + headers + "Content-Length: 0\r\nConnection: close\r\n\r\n"}};
}

class LoopbackServer {
public:
    // After the last chunk the server closes the connection, or with
    // holdOpen keeps it open and silent until the server ends.
    LoopbackServer(std::vector<Chunk> answer, bool holdOpen)
        : answer_(std::move(answer)), holdOpen_(holdOpen), listener_(LoopbackSocket::listen()),
          port_(listener_.port()), thread_([this] { serve(); }) {}
    ~LoopbackServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }

    // The head of every request so far, in order.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Waits for the pause; false when the server is ending meanwhile.
    bool pause(std::chrono::milliseconds length) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, length, [this] { return stopping_; });
    }
    bool stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void serve() {
        while (!stopping()) {
            LoopbackSocket client = listener_.accept(std::chrono::milliseconds(20));
            if (client) {
                answer(client);
            }
        }
    }

    void answer(LoopbackSocket& client) {
        std::string head;
        bool peerClosed = false;
        while (head.find("\r\n\r\n") == std::string::npos && !peerClosed && !stopping()) {
            head += client.receive(std::chrono::milliseconds(20), peerClosed);
        }
        if (head.empty()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head);
        }
        for (const Chunk& chunk : answer_) {
            if (!pause(chunk.pause)) {
                return;
            }
            client.send(chunk.bytes);
        }
        if (holdOpen_) {
            pause(std::chrono::hours(1));
        }
    }

    const std::vector<Chunk> answer_;
    const bool holdOpen_;
    LoopbackSocket listener_;
    const std::uint16_t port_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::string> requests_;
    std::thread thread_; // last: starts once everything above is ready
};

} // namespace support
