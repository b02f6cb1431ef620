// A registry key that is missing, may not be opened, or cannot be deleted.
#pragma once

#include "narv/core/Exception.h"

namespace narv::core {

class RegistryException : public Exception {
public:
    explicit RegistryException(std::string message,
                               std::source_location where = std::source_location::current())
        : Exception(std::move(message), where) {}
};

} // namespace narv::core
