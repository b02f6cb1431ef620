/*
 * Runs an action and turns anything it throws into a single error report, so callers only check
 * the returned flag.
 */
#include "markdown/convert/Reporter.h"

#include <exception>

namespace markdown::convert {

bool runReporting(const std::function<void()>& action, std::string_view prefix, const Reporter& reporter) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        // An error report, with isInfo false and the shared duration; the prefix is put directly
        // before the exception's message.
        reporter(std::string(prefix) + e.what(), false, reportMilliseconds);
    } catch (...) {
        reporter(std::string(prefix) + "unknown exception", false, reportMilliseconds);
    }
    return false;
}

} // namespace markdown::convert
