/*
 * Implements the stream base: fixed-width little-endian byte forms for integers, floats,
 * imaginaries, complexes and characters, length-prefixed texts, whole-stream text, copying and
 * seek helpers, all built on readSome, writeSome and seek. A value read starts from the type's
 * initial value and overwrites its bytes with those that arrive, so a short read leaves a partly
 * built value behind when the exception escapes. A text is written as a 32-bit unit count followed
 * by its units. The readable, writeable, seekable and opened flags gate the require checks, and
 * close clears all four.
 */
#include "narv/io/Stream.h"

#include "narv/core/Exception.h"
#include "narv/core/TypeName.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace narv::io {

using narv::core::IOException;

namespace {

// The largest unit count a text prefix can hold, and the largest size toString reads whole.
constexpr std::uint64_t maxCount = std::numeric_limits<std::uint32_t>::max();
// Copies go through a buffer of this size; counted texts are read in
// pieces of this many units, so memory follows the data that arrived.
constexpr std::size_t copyBufferSize = 128;
constexpr std::size_t textPiece = 4096;

// The long double form copies memory directly, so it relies on the layout checked here.
static_assert(std::endian::native == std::endian::little && std::numeric_limits<long double>::digits == 64,
              "the 10-byte float form is the x87 extended layout, as long double holds it here");

// Bytes of each value type in its stream form.
template <class T> struct Form { static constexpr std::size_t size = sizeof(T); };
// Only the ten bytes that carry the value, not any padding sizeof may include.
template <> struct Form<long double> { static constexpr std::size_t size = 10; };
template <class T> struct Form<Imaginary<T>> { static constexpr std::size_t size = Form<T>::size; };
// The real part comes first, then the imaginary part; a complex<double> takes 16 bytes.
template <class T> struct Form<std::complex<T>> { static constexpr std::size_t size = 2 * Form<T>::size; };

template <class T> using Bytes = std::array<std::uint8_t, Form<T>::size>;

template <class T> void put(T value, std::uint8_t* out) {
    if constexpr (std::is_integral_v<T>) {
        // Converting to unsigned gives two's-complement bits, so the shifts are defined for
        // negative values. An int16 of -2 becomes 0xFFFE and is written FE FF.
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    } else if constexpr (std::is_same_v<T, float>) {
        // A float is written through its bit pattern, as a 32-bit integer, low byte first.
        put(std::bit_cast<std::uint32_t>(value), out);
    } else if constexpr (std::is_same_v<T, double>) {
        put(std::bit_cast<std::uint64_t>(value), out);
    } else {
        static_assert(std::is_same_v<T, long double>);
        // 64-bit mantissa, then sign and exponent: the first ten bytes.
        std::memcpy(out, &value, Form<long double>::size);
    }
}

template <class T> void put(Imaginary<T> value, std::uint8_t* out) {
    put(value.value, out);
}

template <class T> void put(std::complex<T> value, std::uint8_t* out) {
    put(value.real(), out);
    // The imaginary part starts Form<T>::size bytes after the real part.
    put(value.imag(), out + Form<T>::size);
}

template <class T> void get(const std::uint8_t* in, T& value) {
    if constexpr (std::is_integral_v<T>) {
        using Unsigned = std::make_unsigned_t<T>;
        Unsigned bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            // Bytes are placed least significant first; the casts keep integer promotion from
            // widening small types.
            bits =
                static_cast<Unsigned>(bits | static_cast<Unsigned>(static_cast<Unsigned>(in[i]) << (8 * i)));
        }
        value = static_cast<T>(bits);
    } else if constexpr (std::is_same_v<T, float>) {
        std::uint32_t bits = 0;
        get(in, bits);
        value = std::bit_cast<float>(bits);
    } else if constexpr (std::is_same_v<T, double>) {
        std::uint64_t bits = 0;
        get(in, bits);
        value = std::bit_cast<double>(bits);
    } else {
        static_assert(std::is_same_v<T, long double>);
        // Zeroed first, so bytes beyond the ten are not left undefined when long double is wider.
        value = 0;
        std::memcpy(&value, in, Form<long double>::size);
    }
}

template <class T> void get(const std::uint8_t* in, Imaginary<T>& value) {
    get(in, value.value);
}

template <class T> void get(const std::uint8_t* in, std::complex<T>& value) {
    T real{};
    T imag{};
    get(in, real);
    get(in + Form<T>::size, imag);
    value = {real, imag};
}

template <class T> constexpr bool isComplex = false;
template <class T> constexpr bool isComplex<std::complex<T>> = true;

// The value a target holds before any byte arrives: 0xFF for char, 0xFFFF for char16_t and
// char32_t, 0 for other integers, and quiet NaN for floats, both parts of a complex and an
// imaginary. char is tested before the integer case because it is itself integral.
template <class T> T initialValue() {
    if constexpr (std::is_same_v<T, char>) {
        return static_cast<char>(0xFF);
    } else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>) {
        return 0xFFFF;
    } else if constexpr (std::is_integral_v<T>) {
        return 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        return std::numeric_limits<T>::quiet_NaN();
    } else if constexpr (isComplex<T>) {
        const auto nan = std::numeric_limits<typename T::value_type>::quiet_NaN();
        return {nan, nan};
    } else {
        return {std::numeric_limits<decltype(T::value)>::quiet_NaN()};
    }
}

template <class T> void writeValue(Stream& stream, T value) {
    Bytes<T> bytes;
    put(value, bytes.data());
    stream.writeExactly(bytes.data(), bytes.size());
}

// The bytes that arrive overwrite the initial value's byte form in order,
// so after a short read the target holds them over its initial value.
template <class T> void readValue(Stream& stream, T& value) {
    value = initialValue<T>();
    Bytes<T> bytes;
    put(value, bytes.data());
    try {
        // When 2 of 4 bytes of a uint32 arrive, say AB CD, the buffer holds AB CD 00 00 and the
        // target becomes 0xCDAB before the exception is rethrown.
        stream.readExactly(bytes.data(), bytes.size());
    } catch (...) {
        get(bytes.data(), value);
        throw;
    }
    get(bytes.data(), value);
}

// Throws before anything is written, so an over-long text leaves the stream untouched.
std::uint32_t unitCount(std::size_t units) {
    if (units > maxCount) {
        throw IOException("text too long for stream");
    }
    return static_cast<std::uint32_t>(units);
}

} // namespace

std::string Stream::toString() {
    if (!readable) {
        // An unreadable stream gives its type name instead of content.
        return narv::core::typeName(typeid(*this));
    }
    if (seekable) {
        const std::uint64_t kept = position();
        const std::uint64_t total = size();
        // Sizes over maxCount are refused before the string is allocated.
        if (total > maxCount) {
            throw IOException("Stream too big");
        }
        setPosition(0);
        std::string text(static_cast<std::size_t>(total), '\0');
        std::size_t filled = 0;
        while (filled < text.size()) {
            const std::size_t got = readSome(text.data() + filled, text.size() - filled);
            if (got == 0) {
                // A stream shorter than it claims: keep what arrived.
                text.resize(filled);
                break;
            }
            filled += got;
        }
        // The caller's position is put back after the whole content has been read from 0.
        setPosition(kept);
        return text;
    }
    // Each request asks for as much as has arrived so far, plus a page; the
    // text holds exactly what the next request may fill.
    std::size_t request = 4096;
    std::size_t total = 0;
    std::string text(request, '\0');
    std::size_t got = readSome(text.data(), request);
    while (got != 0) {
        total += got;
        request += got;
        if (text.size() < total + request) {
            text.resize(total + request);
        }
        got = readSome(text.data() + total, request);
    }
    // Cuts off the unused tail.
    text.resize(total);
    return text;
}

// Loops because readSome may return fewer bytes than asked. A zero return throws, and the bytes
// already placed stay in the buffer.
void Stream::readExactly(void* buffer, std::size_t size) {
    auto* place = static_cast<std::uint8_t*>(buffer);
    while (size != 0) {
        const std::size_t got = readSome(place, size);
        if (got == 0) {
            throw IOException("not enough data in stream");
        }
        place += got;
        size -= got;
    }
}

// A single readSome call, which may fill less than the span.
std::size_t Stream::read(std::span<std::uint8_t> buffer) {
    return readSome(buffer.data(), buffer.size());
}

void Stream::read(std::int8_t& value) {
    readValue(*this, value);
}
void Stream::read(std::uint8_t& value) {
    readValue(*this, value);
}
void Stream::read(std::int16_t& value) {
    readValue(*this, value);
}
void Stream::read(std::uint16_t& value) {
    readValue(*this, value);
}
void Stream::read(std::int32_t& value) {
    readValue(*this, value);
}
void Stream::read(std::uint32_t& value) {
    readValue(*this, value);
}
void Stream::read(std::int64_t& value) {
    readValue(*this, value);
}
void Stream::read(std::uint64_t& value) {
    readValue(*this, value);
}
void Stream::read(float& value) {
    readValue(*this, value);
}
void Stream::read(double& value) {
    readValue(*this, value);
}
void Stream::read(long double& value) {
    readValue(*this, value);
}
void Stream::read(Imaginary<float>& value) {
    readValue(*this, value);
}
void Stream::read(Imaginary<double>& value) {
    readValue(*this, value);
}
void Stream::read(Imaginary<long double>& value) {
    readValue(*this, value);
}
void Stream::read(std::complex<float>& value) {
    readValue(*this, value);
}
void Stream::read(std::complex<double>& value) {
    readValue(*this, value);
}
void Stream::read(std::complex<long double>& value) {
    readValue(*this, value);
}
void Stream::read(char& value) {
    readValue(*this, value);
}
void Stream::read(char16_t& value) {
    readValue(*this, value);
}
void Stream::read(char32_t& value) {
    readValue(*this, value);
}

// The text is cleared first and assigned only after readChars returns, so a failed read leaves it
// empty.
void Stream::read(std::string& text) {
    text.clear();
    std::uint32_t count = 0;
    read(count);
    text = readChars(count);
}

void Stream::read(std::u16string& text) {
    text.clear();
    std::uint32_t count = 0;
    read(count);
    text = readWideChars(count);
}

// Grows the string one piece at a time, so a corrupt count such as 4,000,000,000 allocates memory
// only as data actually arrives.
std::string Stream::readChars(std::size_t count) {
    std::string text;
    while (text.size() < count) {
        const std::size_t done = text.size();
        const std::size_t piece = std::min(count - done, textPiece);
        text.resize(done + piece);
        readExactly(text.data() + done, piece);
    }
    return text;
}

std::u16string Stream::readWideChars(std::size_t count) {
    std::u16string text;
    // A stack buffer of 8192 bytes; each unit is decoded from two bytes, low byte first.
    std::array<std::uint8_t, 2 * textPiece> bytes;
    while (text.size() < count) {
        const std::size_t piece = std::min(count - text.size(), textPiece);
        readExactly(bytes.data(), 2 * piece);
        for (std::size_t i = 0; i < piece; ++i) {
            char16_t unit = 0;
            get(bytes.data() + 2 * i, unit);
            text.push_back(unit);
        }
    }
    return text;
}

// The base class reports nothing available.
std::size_t Stream::available() {
    return 0;
}

// A zero return means no progress, so it throws rather than loop for ever.
void Stream::writeExactly(const void* buffer, std::size_t size) {
    const auto* place = static_cast<const std::uint8_t*>(buffer);
    while (size != 0) {
        const std::size_t taken = writeSome(place, size);
        if (taken == 0) {
            throw IOException("unable to write to stream");
        }
        place += taken;
        size -= taken;
    }
}

std::size_t Stream::write(std::span<const std::uint8_t> buffer) {
    return writeSome(buffer.data(), buffer.size());
}

void Stream::write(std::int8_t value) {
    writeValue(*this, value);
}
void Stream::write(std::uint8_t value) {
    writeValue(*this, value);
}
void Stream::write(std::int16_t value) {
    writeValue(*this, value);
}
void Stream::write(std::uint16_t value) {
    writeValue(*this, value);
}
void Stream::write(std::int32_t value) {
    writeValue(*this, value);
}
void Stream::write(std::uint32_t value) {
    writeValue(*this, value);
}
void Stream::write(std::int64_t value) {
    writeValue(*this, value);
}
void Stream::write(std::uint64_t value) {
    writeValue(*this, value);
}
void Stream::write(float value) {
    writeValue(*this, value);
}
void Stream::write(double value) {
    writeValue(*this, value);
}
void Stream::write(long double value) {
    writeValue(*this, value);
}
void Stream::write(Imaginary<float> value) {
    writeValue(*this, value);
}
void Stream::write(Imaginary<double> value) {
    writeValue(*this, value);
}
void Stream::write(Imaginary<long double> value) {
    writeValue(*this, value);
}
void Stream::write(std::complex<float> value) {
    writeValue(*this, value);
}
void Stream::write(std::complex<double> value) {
    writeValue(*this, value);
}
void Stream::write(std::complex<long double> value) {
    writeValue(*this, value);
}
void Stream::write(char value) {
    writeValue(*this, value);
}
void Stream::write(char16_t value) {
    writeValue(*this, value);
}
void Stream::write(char32_t value) {
    writeValue(*this, value);
}

void Stream::write(std::string_view text) {
    // "hi" is written as a 4-byte count of 2 followed by its 2 bytes, 6 bytes in all.
    write(unitCount(text.size()));
    writeChars(text);
}

void Stream::write(std::u16string_view text) {
    write(unitCount(text.size()));
    writeWideChars(text);
}

void Stream::writeChars(std::string_view text) {
    writeExactly(text.data(), text.size());
}

// Each unit becomes two bytes, low byte first, written in pieces of at most 4096 units.
void Stream::writeWideChars(std::u16string_view text) {
    std::array<std::uint8_t, 2 * textPiece> bytes;
    while (!text.empty()) {
        const std::size_t piece = std::min(text.size(), textPiece);
        for (std::size_t i = 0; i < piece; ++i) {
            put(text[i], bytes.data() + 2 * i);
        }
        writeExactly(bytes.data(), 2 * piece);
        text.remove_prefix(piece);
    }
}

void Stream::copyFrom(Stream& source) {
    // When seekable, copies the source whole from its start, then restores the source's position.
    if (seekable) {
        const std::uint64_t kept = source.position();
        source.setPosition(0);
        copyFrom(source, source.size());
        source.setPosition(kept);
        return;
    }
    std::array<std::uint8_t, copyBufferSize> buffer;
    // Otherwise copies up to 128 bytes at a time until the source reports its end or a read brings
    // nothing.
    while (!source.eof()) {
        const std::size_t got = source.readSome(buffer.data(), buffer.size());
        if (got == 0) {
            // A source that cannot seek never reports its end.
            break;
        }
        writeExactly(buffer.data(), got);
    }
}

void Stream::copyFrom(Stream& source, std::uint64_t count) {
    std::array<std::uint8_t, copyBufferSize> buffer;
    while (count != 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        // readExactly throws when the source runs short, after the earlier pieces have already
        // been written.
        source.readExactly(buffer.data(), piece);
        writeExactly(buffer.data(), piece);
        count -= piece;
    }
}

std::uint64_t Stream::seekFromStart(std::int64_t offset) {
    return seek(offset, SeekPos::Set);
}

std::uint64_t Stream::seekFromCurrent(std::int64_t offset) {
    return seek(offset, SeekPos::Current);
}

std::uint64_t Stream::seekFromEnd(std::int64_t offset) {
    return seek(offset, SeekPos::End);
}

void Stream::setPosition(std::uint64_t position) {
    seek(static_cast<std::int64_t>(position), SeekPos::Set);
}

std::uint64_t Stream::position() {
    return seek(0, SeekPos::Current);
}

// Requires a seekable stream; it seeks to the end to learn the size, then returns to where it was.
std::uint64_t Stream::size() {
    requireSeekable();
    const std::uint64_t kept = position();
    const std::uint64_t end = seek(0, SeekPos::End);
    setPosition(kept);
    return end;
}

bool Stream::eof() {
    // A stream that cannot seek never reports its end here.
    return seekable && position() == size();
}

bool Stream::isOpen() {
    return opened;
}

void Stream::flush() {}

void Stream::close() {
    // Only an open stream is flushed; the flags are cleared in every case, so a second close
    // flushes nothing.
    if (opened) {
        flush();
    }
    readable = false;
    writeable = false;
    seekable = false;
    opened = false;
}

// Each require check throws an IOException naming the missing ability.
void Stream::requireReadable() const {
    if (!readable) {
        throw IOException("Stream is not readable");
    }
}

void Stream::requireWriteable() const {
    if (!writeable) {
        throw IOException("Stream is not writeable");
    }
}

void Stream::requireSeekable() const {
    if (!seekable) {
        throw IOException("Stream is not seekable");
    }
}

} // namespace narv::io
