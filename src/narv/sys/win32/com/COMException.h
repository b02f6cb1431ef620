// Exceptions of the COM layer. Plain data, so they build on every platform.
#pragma once

#include <cstdint>

#include "narv/core/Exception.h"

namespace narv::sys::win32::com {

class COMException : public narv::core::Exception {
public:
    explicit COMException(std::string message, std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
    COMException(std::string message, std::int32_t hresult,
                 std::source_location where = std::source_location::current())
        : Exception(std::move(message), where), hresult_(hresult) {}

    virtual std::int32_t hresult() const noexcept { return hresult_; }

private:
    std::int32_t hresult_ = 0;
};

// The browser automation could not start a browser.
class IEException : public COMException {
public:
    explicit IEException(std::string message, std::source_location where = std::source_location::current())
        : COMException(std::move(message), where) {}
};

} // namespace narv::sys::win32::com
