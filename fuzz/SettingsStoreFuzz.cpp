// Any values of the program's settings keys survive a save and a load of the
// settings file unchanged.
#include "prefs/PreferenceStore.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <unistd.h>

namespace {

constexpr std::array<const char*, 16> keys = {
    "sourceDirectory", "fileNameFilter", "timeModifiedFilter", "destinationDirectory",
    "templateFile",    "mkdNolinks",     "mkdNoimage",         "mkdNohtml",
    "mkdNopants",      "mkdTagtext",     "mkdNoExt",           "mkdCdata",
    "mkdStrict",       "mkdToc",         "mkdNoheader",        "mkdTabstop"};

// One folder per fuzzing process, removed when it ends.
const std::string& settingsFile() {
    static const std::string path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "settings-fuzz-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        static const std::string removed = folder;
        std::atexit([] { std::filesystem::remove_all(removed); });
        return folder + "/Markdown.config";
    }();
    return path;
}

// The value in quotes, other bytes than printable ASCII in hexadecimal.
std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c >= ' ' && c <= '~' && c != '\\' && c != '"') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    return out + "\"";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    prefs::PreferenceStore store(settingsFile());
    // The switches' registered default, as the program has it.
    store.setDefault("mkdToc", true);
    while (input.remaining_bytes() > 0) {
        const char* key = keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
        store.setValue(key, input.ConsumeRandomLengthString());
    }
    store.save();

    prefs::PreferenceStore reread(settingsFile());
    reread.load();
    reread.setDefault("mkdToc", true);
    for (const char* key : keys) {
        if (reread.getString(key) != store.getString(key)) {
            std::fprintf(stderr, "%s: saved %s, loaded %s\n", key, quoted(store.getString(key)).c_str(),
                         quoted(reread.getString(key)).c_str());
            std::abort();
        }
    }
    return 0;
}
