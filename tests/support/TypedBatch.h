// The batch page's text editors, and a batch typed into them (not applied):
// files "src/1.md" and on under a folder of the test's own, the filter
// "*.md" and the destination "dest".
#pragma once

#include "markdown/page/MarkdownPage.h"
#include "prefs/StringFieldEditor.h"
#include "support/TempTree.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace support {

inline prefs::StringFieldEditor& stringEditor(const markdown::page::MarkdownPage& page,
                                              const std::string& key) {
    for (prefs::FieldEditor* editor : page.fieldEditors()) {
        if (editor->preferenceName() == key) {
            return dynamic_cast<prefs::StringFieldEditor&>(*editor);
        }
    }
    throw std::logic_error("no editor " + key);
}

// Returns the destination folder.
inline std::string typeABatch(const markdown::page::MarkdownPage& page, TempTree& tree, int files) {
    for (int file = 1; file <= files; ++file) {
        tree.file("src/" + std::to_string(file) + ".md", "# File " + std::to_string(file));
    }
    const std::string destination = tree.folder("dest");
    stringEditor(page, "sourceDirectory").setStringValue(QString::fromStdString(tree.path("src")));
    stringEditor(page, "fileNameFilter").setStringValue("*.md");
    stringEditor(page, "destinationDirectory").setStringValue(QString::fromStdString(destination));
    return destination;
}

} // namespace support
