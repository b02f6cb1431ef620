#include "prefs/FileFieldEditor.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace prefs {

FileFieldEditor::FileFieldEditor(std::string preferenceName, const QString& labelText, bool enforceAbsolute,
                                 QWidget* parent)
    : StringButtonFieldEditor(std::move(preferenceName), labelText, parent),
      enforceAbsolute_(enforceAbsolute) {}

bool FileFieldEditor::isValid() const {
    const QString path = stringValue().trimmed();
    return !enforceAbsolute_ || path.isEmpty() || QDir::isAbsolutePath(path);
}

QString FileFieldEditor::errorMessage() const {
    return isValid() ? QString() : QStringLiteral("Value must be an absolute path.");
}

QString FileFieldEditor::changePressed() {
    const QString chosen =
        QFileDialog::getOpenFileName(textControl()->window(), labelText(), stringValue().trimmed());
    return chosen.isEmpty() ? QString() : chosen;
}

} // namespace prefs
