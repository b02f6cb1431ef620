#include "prefs/PreferenceStore.h"

#include "narv/core/Exception.h"
#include "narv/sys/AtomicWrite.h"
#include "narv/sys/RegularFile.h"

#include <cstring>
#include <filesystem>
#include <iostream>

namespace prefs {

namespace {

constexpr const char* blanks = " \t\r\n\f\v";
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return std::strchr(blanks, c) != nullptr && c != '\0';
}

// True when the character at index is preceded by an odd number of
// backslashes, that is, written as an escape.
bool isEscaped(std::string_view text, std::size_t index) {
    std::size_t count = 0;
    while (index > count && text[index - count - 1] == '\\') {
        ++count;
    }
    return count % 2 == 1;
}

// Removes blanks from both ends, keeping a trailing blank that is escaped
// ("\ "), which would otherwise leave a dangling backslash behind.
std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) {
        ++begin;
    }
    std::size_t end = text.size();
    while (end > begin && isBlank(text[end - 1]) && !isEscaped(text, end - 1)) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string unescape(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            if (++i == text.size()) {
                break; // a lone backslash at the very end stands for nothing
            }
            c = text[i];
            c = c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        }
        result += c;
    }
    return result;
}

// A blank that the reader would trim: one that is neither a line end nor a
// tab, which are written as letters anyway.
bool isTrimmedAsIs(char c) {
    return c == ' ' || c == '\f' || c == '\v';
}

void escapeInto(std::string& out, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A blank at either end is escaped, or reading would trim it away;
        // the reader takes "\ " as the blank itself.
        if ((i == 0 || i + 1 == text.size()) && isTrimmedAsIs(c)) {
            out += '\\';
        }
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case ':':
            out += "\\:";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

// The first '=' that is not escaped, or npos.
std::size_t findSeparator(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '=' && !isEscaped(line, i)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Settings are a few lines; a file far larger than any settings file
// (or a FIFO or device in its place) is refused rather than read.
constexpr std::size_t maxFileBytes = std::size_t{1} << 24;

} // namespace

PreferenceStore::PreferenceStore(std::string fileName) : fileName_(std::move(fileName)) {}

void PreferenceStore::load() {
    std::string text;
    try {
        text = narv::sys::readRegularFile(fileName_, maxFileBytes);
    } catch (...) {
        // Only a file that is not there (the first run) may be created by a
        // save; whatever else stands there holds the user's settings.
        std::error_code unknown;
        keepFile_ =
            std::filesystem::status(std::u8string(fileName_.begin(), fileName_.end()), unknown).type() !=
            std::filesystem::file_type::not_found;
        throw;
    }
    keepFile_ = false;
    for (auto& [key, value] : parse(text)) {
        values_[key] = std::move(value);
    }
    dirty_ = false;
}

void PreferenceStore::save() {
    if (keepFile_) {
        throw narv::core::IOException(fileName_ +
                                      " :: could not be read at start, so it is kept as it was; the settings "
                                      "of this run are not saved");
    }
    narv::sys::writeFileAtomically(fileName_, serialize(values_));
    dirty_ = false;
}

bool PreferenceStore::contains(const std::string& key) const {
    return values_.contains(key) || defaults_.contains(key);
}

bool PreferenceStore::isDefault(const std::string& key) const {
    return !values_.contains(key);
}

std::string PreferenceStore::getString(const std::string& key) const {
    if (auto found = values_.find(key); found != values_.end()) {
        return found->second;
    }
    return getDefaultString(key);
}

bool PreferenceStore::getBoolean(const std::string& key) const {
    return getString(key) == "true";
}

std::string PreferenceStore::getDefaultString(const std::string& key) const {
    auto found = defaults_.find(key);
    return found != defaults_.end() ? found->second : std::string();
}

bool PreferenceStore::getDefaultBoolean(const std::string& key) const {
    return getDefaultString(key) == "true";
}

void PreferenceStore::setDefault(const std::string& key, const std::string& value) {
    defaults_[key] = value;
}

void PreferenceStore::setDefault(const std::string& key, bool value) {
    setDefault(key, std::string(value ? "true" : "false"));
}

void PreferenceStore::setValue(const std::string& key, const std::string& value) {
    if (value == getDefaultString(key)) {
        setToDefault(key);
        return;
    }
    auto [entry, added] = values_.try_emplace(key, value);
    if (added || entry->second != value) {
        entry->second = value;
        dirty_ = true;
    }
}

void PreferenceStore::setValue(const std::string& key, bool value) {
    // A switch without a registered default defaults to off.
    if (value == getDefaultBoolean(key)) {
        setToDefault(key);
        return;
    }
    setValue(key, std::string(value ? "true" : "false"));
}

void PreferenceStore::setToDefault(const std::string& key) {
    if (values_.erase(key) > 0) {
        dirty_ = true;
    }
}

std::map<std::string, std::string> PreferenceStore::parse(const std::string& text) {
    std::map<std::string, std::string> values;
    std::string_view rest(text);
    // Some editors begin a UTF-8 file with a byte-order mark; it is no part
    // of the first key.
    if (rest.starts_with(utf8ByteOrderMark)) {
        rest.remove_prefix(utf8ByteOrderMark.size());
    }
    std::size_t lineNumber = 0;
    while (!rest.empty()) {
        // One logical line: physical lines joined while they end in an
        // unescaped backslash.
        std::string logical;
        bool continued = true;
        bool first = true;
        std::size_t firstLine = lineNumber + 1;
        while (continued && !rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = trim(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            ++lineNumber;
            if (first && (line.empty() || line.front() == '#')) {
                firstLine = lineNumber + 1;
                continue;
            }
            first = false;
            continued = !line.empty() && line.back() == '\\' && !isEscaped(line, line.size() - 1);
            if (continued) {
                line.remove_suffix(1); // at the end of the file it simply ends the line
            }
            logical += line;
        }
        if (first) {
            continue;
        }
        const std::size_t separator = findSeparator(logical);
        if (separator == std::string::npos) {
            std::cerr << "prefs: line " << firstLine
                      << " has no '=' and is skipped: " << logical.substr(0, 80) << '\n';
            continue;
        }
        const std::string_view whole(logical);
        values[unescape(trim(whole.substr(0, separator)))] = unescape(trim(whole.substr(separator + 1)));
    }
    return values;
}

std::string PreferenceStore::serialize(const std::map<std::string, std::string>& values) {
    std::string text;
    for (const auto& [key, value] : values) {
        escapeInto(text, key);
        text += '=';
        escapeInto(text, value);
        text += '\n';
    }
    return text;
}

} // namespace prefs
