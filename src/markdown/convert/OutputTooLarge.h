// A conversion refused because its output would need more memory than the
// program can be given: refused before the output is built, rather than
// left to the system, which would end the program with its settings unsaved.
#pragma once

#include "narv/core/Exception.h"

namespace markdown::convert {

class OutputTooLarge : public narv::core::TextException {
public:
    using TextException::TextException;
};

} // namespace markdown::convert
