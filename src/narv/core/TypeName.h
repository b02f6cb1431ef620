// Readable names of C++ types, for messages and text forms.
#pragma once

#include <string>
#include <typeinfo>

namespace narv::core {

// The qualified name of a type as written in the source
// ("narv::io::MemoryStream"), or the compiler's own name when it cannot be
// read back.
std::string typeName(const std::type_info& type);

} // namespace narv::core
