#include "narv/core/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace narv::core {

namespace {

std::string demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

} // namespace

Exception::Exception(std::string message, std::source_location where)
    : message_(std::move(message)), where_(where) {}

std::string Exception::className() const { return demangle(typeid(*this).name()); }

std::string Exception::describe() const {
    return className() + "@" + file() + "(" + std::to_string(line()) + "): " + message_;
}

void printUncaught(const std::exception& e) {
    std::string text;
    if (auto* own = dynamic_cast<const Exception*>(&e)) {
        text = own->describe();
    } else {
        text = demangle(typeid(e).name()) + ": " + e.what();
    }
    std::fputs(text.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

} // namespace narv::core
