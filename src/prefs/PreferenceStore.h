// A store of text values by key, with a second table of registered
// defaults, persisted as a properties text file.
//
// Only values set in the store are written; registered defaults never are.
// Setting a key to its default removes it from the store, and so from the
// file. Switches are stored as "true" or "false".
#pragma once

#include <functional>
#include <map>
#include <string>

namespace prefs {

class PreferenceStore {
public:
    explicit PreferenceStore(std::string fileName);

    const std::string& fileName() const noexcept { return fileName_; }

    // Reads the file into the store (entries of the file are added to what
    // the store holds). Raises narv::core::IOException ("<path> :: <reason>")
    // when the file cannot be read. Malformed lines are skipped, and so is a
    // UTF-8 byte-order mark at its start. A file that exists but could not
    // be read (permissions, a lock, an I/O error, not a regular file, too
    // large) is the user's: save() then leaves it alone.
    void load();
    // Writes every set value into a new file beside the settings file and
    // renames it over that, so a failed save leaves the old file whole (the
    // file's permissions are kept). Raises narv::core::IOException on
    // failure, and without writing anything when the last load() could not
    // read a file that exists. Clears needsSaving() on success.
    void save();

    bool contains(const std::string& key) const; // set or with a default
    bool isDefault(const std::string& key) const; // not set in the store

    // The set value, else the default, else empty text / false.
    std::string getString(const std::string& key) const;
    bool getBoolean(const std::string& key) const; // on only for exactly "true"
    std::string getDefaultString(const std::string& key) const;
    bool getDefaultBoolean(const std::string& key) const;

    void setDefault(const std::string& key, const std::string& value);
    void setDefault(const std::string& key, bool value);

    // Stores the value; when it equals the default the key is removed.
    void setValue(const std::string& key, const std::string& value);
    void setValue(const std::string& key, bool value);
    void setToDefault(const std::string& key);

    // True when a value changed since the last load or save.
    bool needsSaving() const noexcept { return dirty_; }

    // Parsing and writing of the properties text, exposed for tests.
    static std::map<std::string, std::string> parse(const std::string& text);
    static std::string serialize(const std::map<std::string, std::string>& values);

private:
    std::string fileName_;
    std::map<std::string, std::string> values_;
    std::map<std::string, std::string> defaults_;
    bool dirty_ = false;
    bool keepFile_ = false; // the last load could not read a file that exists
};

} // namespace prefs
