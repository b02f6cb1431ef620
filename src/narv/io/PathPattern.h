// The scanner's name patterns, matched byte by byte against a whole path.
//
//   "*"        any run of bytes, separators included; only a "*" that ends
//              the pattern may match an empty rest of the path
//   "?"        exactly one byte
//   "[abc]"    one byte that is one of them; "[!abc]" one that is none of
//              them; no ranges ("-" is an ordinary character); a "[" without
//              a closing "]" is an ordinary character
//   other      that byte, ASCII letters compared without regard to case
#pragma once

#include <string_view>

namespace narv::io {

// True when the pattern matches the whole path. Runs in time proportional
// to the product of both lengths at worst, whatever the pattern.
bool patternMatch(std::string_view path, std::string_view pattern);

} // namespace narv::io
