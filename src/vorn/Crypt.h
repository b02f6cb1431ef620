// Unscrambling of the text constants the program keeps only in scrambled
// form (its name, version, maker and web addresses).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

// Byte i of the result is byte i of the stored text XOR the low eight bits
// of (length + 1 + i). The routine is its own inverse: applied to a plain
// text it gives the stored form (scripts/scramble.py prints it as a C++
// array).
std::string decrypt(std::string_view stored);
std::string decrypt(std::span<const unsigned char> stored);

} // namespace vorn
