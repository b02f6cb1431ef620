/*
 * Checks a file path field against the absolute-path rule and opens a file chooser for its browse
 * button.
 */
#include "prefs/FileFieldEditor.h"

#include <QDir>
#include <QLineEdit>

namespace prefs {

FileFieldEditor::FileFieldEditor(std::string preferenceName, const QString& labelText, bool enforceAbsolute,
                                 QWidget* parent)
    : StringButtonFieldEditor(std::move(preferenceName), labelText, parent),
      enforceAbsolute_(enforceAbsolute) {}

bool FileFieldEditor::isValid() const {
    const QString path = stringValue().trimmed();
    // Spaces around the value are ignored and an empty value always passes: "" and "  " are valid
    // even when enforced, "docs/a.txt" is not.
    return !enforceAbsolute_ || path.isEmpty() || QDir::isAbsolutePath(path);
}

QString FileFieldEditor::errorMessage() const {
    return isValid() ? QString() : QStringLiteral("Value must be an absolute path.");
}

QString FileFieldEditor::changePressed() {
    return chooseFromDialog(false);
}

} // namespace prefs
