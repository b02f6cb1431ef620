// Reading a file that the user named, safely: only a regular file (or a link
// to one) is read, and never more than a bound. A FIFO, a device, a folder
// or a link to one of them is refused without waiting on it, so a source
// tree cannot freeze the program or make it read without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace narv::sys {

// The whole content of the regular file at path, its bytes as they are.
// Raises narv::core::IOException "<path> :: <reason>" when it cannot be
// read, when it is not a regular file ("is not a regular file"; a folder on
// Linux: the system's own message), or when it holds more than maxBytes ("is
// larger than <maxBytes> bytes"), the size checked before anything is read.
std::string readRegularFile(const std::string& path, std::size_t maxBytes);
// The same into bytes, whose memory is reused (a batch reads every file
// into one buffer); on failure its content is unspecified.
void readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// For the backends: the two refusals, and the read loop over an opened file
// whose size was size, into bytes. read fills at most the given count of bytes and
// returns how many it read (0 at the end) or raises. The file may grow
// while it is read; the loop stops one byte past maxBytes and refuses it.
std::string notRegularMessage(const std::string& path);
std::string tooLargeMessage(const std::string& path, std::size_t maxBytes);
void readOpenedFile(const std::string& path, std::uint64_t size, std::size_t maxBytes,
                    const std::function<std::size_t(char* into, std::size_t count)>& read, std::string& bytes);

} // namespace narv::sys
