// The abstract byte stream of the support library.
//
// A concrete stream supplies three primitives (readSome, writeSome, seek);
// everything else is built on them. Values travel in their byte form:
// little-endian, no tag, nothing between values; the 80-bit extended float
// takes exactly 10 bytes, a complex value is its real part then its
// imaginary part. Text travels as a 32-bit little-endian count of code units
// followed by the units (bytes for 8-bit text, 16-bit little-endian units for
// UTF-16 text), without a terminator.
//
// Every failure is an IOException. Nothing is rolled back: after a failed
// exact read the bytes that did arrive stay in the target and the position
// has moved past them.
#pragma once

#include "narv/io/Imaginary.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace narv::io {

// Seek origins.
enum class SeekPos : std::int32_t {
    Set = 0,     // offset from the start
    Current = 1, // offset from the current position
    End = 2,     // offset from the end
};

class Stream {
public:
    Stream() = default;
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // The whole content as 8-bit text, from the start when the stream can
    // seek (its position is kept), else from the current position. A stream
    // that cannot be read gives its class name. A seekable stream over
    // 4 GiB is refused with "Stream too big".
    virtual std::string toString();

    // Reads up to size bytes; returns how many arrived, 0 when nothing more
    // can be read now.
    virtual std::size_t readSome(void* buffer, std::size_t size) = 0;
    // Fills the whole size or raises "not enough data in stream".
    virtual void readExactly(void* buffer, std::size_t size);
    // What readSome returns for the buffer: a short count is no error.
    virtual std::size_t read(std::span<std::uint8_t> buffer);
    // One value in its byte form. The target first takes its initial value:
    // 0 for integers, a quiet NaN for floats (both parts of a complex),
    // 0xFF / 0xFFFF / 0xFFFF for the three character types.
    virtual void read(std::int8_t& value);
    virtual void read(std::uint8_t& value);
    virtual void read(std::int16_t& value);
    virtual void read(std::uint16_t& value);
    virtual void read(std::int32_t& value);
    virtual void read(std::uint32_t& value);
    virtual void read(std::int64_t& value);
    virtual void read(std::uint64_t& value);
    virtual void read(float& value);
    virtual void read(double& value);
    virtual void read(long double& value);
    virtual void read(Imaginary<float>& value);
    virtual void read(Imaginary<double>& value);
    virtual void read(Imaginary<long double>& value);
    virtual void read(std::complex<float>& value);
    virtual void read(std::complex<double>& value);
    virtual void read(std::complex<long double>& value);
    virtual void read(char& value);
    virtual void read(char16_t& value);
    virtual void read(char32_t& value);
    // Text with its count. The target is emptied first.
    virtual void read(std::string& text);
    virtual void read(std::u16string& text);
    // Exactly count units, without a count in front. The text grows as the
    // data arrives, so a false count costs no more memory than the stream
    // holds.
    virtual std::string readChars(std::size_t count);
    virtual std::u16string readWideChars(std::size_t count);
    // Bytes that can be read without waiting; 0 unless a stream knows more.
    virtual std::size_t available();

    // Writes up to size bytes; returns how many were taken, 0 when nothing
    // more fits.
    virtual std::size_t writeSome(const void* buffer, std::size_t size) = 0;
    // Writes the whole size or raises "unable to write to stream".
    virtual void writeExactly(const void* buffer, std::size_t size);
    // What writeSome returns for the buffer.
    virtual std::size_t write(std::span<const std::uint8_t> buffer);
    // One value in its byte form.
    virtual void write(std::int8_t value);
    virtual void write(std::uint8_t value);
    virtual void write(std::int16_t value);
    virtual void write(std::uint16_t value);
    virtual void write(std::int32_t value);
    virtual void write(std::uint32_t value);
    virtual void write(std::int64_t value);
    virtual void write(std::uint64_t value);
    virtual void write(float value);
    virtual void write(double value);
    virtual void write(long double value);
    virtual void write(Imaginary<float> value);
    virtual void write(Imaginary<double> value);
    virtual void write(Imaginary<long double> value);
    virtual void write(std::complex<float> value);
    virtual void write(std::complex<double> value);
    virtual void write(std::complex<long double> value);
    virtual void write(char value);
    virtual void write(char16_t value);
    virtual void write(char32_t value);
    // Text with its count. A text of more units than a 32-bit count holds is
    // refused before anything is written.
    virtual void write(std::string_view text);
    virtual void write(std::u16string_view text);
    // The units alone, without a count.
    virtual void writeChars(std::string_view text);
    virtual void writeWideChars(std::u16string_view text);

    // The whole source. When this stream can seek, the source is copied
    // from its start and its position is restored afterwards; otherwise it
    // is copied from its current position until it reports its end or a
    // read gives nothing.
    virtual void copyFrom(Stream& source);
    // Exactly count bytes from the source's current position.
    virtual void copyFrom(Stream& source, std::uint64_t count);

    // Moves the position; returns the new one.
    virtual std::uint64_t seek(std::int64_t offset, SeekPos origin) = 0;
    virtual std::uint64_t seekFromStart(std::int64_t offset);
    virtual std::uint64_t seekFromCurrent(std::int64_t offset);
    virtual std::uint64_t seekFromEnd(std::int64_t offset);
    virtual void setPosition(std::uint64_t position);
    virtual std::uint64_t position();
    // The offset of the end; the position is kept. Needs a seekable stream.
    virtual std::uint64_t size();
    // True when a seekable stream stands at its end; always false otherwise.
    virtual bool eof();
    virtual bool isOpen();
    // A hook for streams that hold data back; nothing here.
    virtual void flush();
    // Flushes an open stream once, then clears all four flags.
    virtual void close();

protected:
    // Each raises IOException "Stream is not readable" (writeable,
    // seekable) when its flag is false.
    void requireReadable() const;
    void requireWriteable() const;
    void requireSeekable() const;

    bool readable = false;
    bool writeable = false;
    bool seekable = false;
    bool opened = true;
};

} // namespace narv::io
