/*
 * Gives the exceptions their qualified class name and their "ClassName@file(line): message" text,
 * and prints an uncaught exception to standard output.
 */
#include "narv/core/Exception.h"

#include "narv/core/TypeName.h"

#include <cstdio>
#include <typeinfo>

namespace narv::core {

Exception::Exception(std::string message, std::source_location where)
    : message_(std::move(message)), where_(where) {}

std::string Exception::className() const {
    return typeName(typeid(*this));
}

std::string Exception::describe() const {
    return className() + "@" + file() + "(" + std::to_string(line()) + "): " + message_;
}

void printUncaught(const std::exception& e) {
    std::string text;
    if (auto* own = dynamic_cast<const Exception*>(&e)) {
        text = own->describe();
    } else {
        // A foreign exception records no place, so its line is only its type name and what().
        text = typeName(typeid(e)) + ": " + e.what();
    }
    std::fputs(text.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

} // namespace narv::core
