#include "prefs/DirectoryFieldEditor.h"

#include <QFileDialog>
#include <QLineEdit>

namespace prefs {

QString DirectoryFieldEditor::changePressed() {
    const QString chosen =
        QFileDialog::getExistingDirectory(textControl()->window(), labelText(), stringValue().trimmed());
    // An empty answer is a cancelled dialog.
    return chosen.isEmpty() ? QString() : chosen;
}

} // namespace prefs
