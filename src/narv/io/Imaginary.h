// An imaginary number: a float that stands for its multiple of i.
#pragma once

namespace narv::io {

// Kept apart from the plain float so that a stream reads and writes it as a
// value type of its own.
template <class Float> struct Imaginary {
    Float value;

    bool operator==(const Imaginary&) const = default;
};

} // namespace narv::io
