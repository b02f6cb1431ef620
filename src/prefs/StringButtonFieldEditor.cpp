/*
 * Adds a Browse button to the text field editor. The button asks the subclass's changePressed()
 * for a value and writes it through setStringValue(), which handles it like a user edit.
 */
#include "prefs/StringButtonFieldEditor.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace prefs {

StringButtonFieldEditor::StringButtonFieldEditor(std::string preferenceName, const QString& labelText,
                                                 QWidget* parent)
    : StringFieldEditor(std::move(preferenceName), labelText, parent),
      button_(new QPushButton(QStringLiteral("Browse..."), parent)) {
    button_->setObjectName(QString::fromStdString(this->preferenceName() + "Browse"));
    connect(button_, &QPushButton::clicked, this, [this] {
        const QString value = changePressed();
        // A null text means cancelled; an empty but non-null text still replaces the value.
        if (!value.isNull()) {
            setStringValue(value);
        }
    });
}

QString StringButtonFieldEditor::chooseFromDialog(bool folders) const {
    // The chooser belongs to the text field's window and starts at the trimmed current value.
    QFileDialog dialog(textControl()->window(), labelText(), stringValue().trimmed());
    if (folders) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void StringButtonFieldEditor::fillIntoGrid(QGridLayout& grid, int row, int numColumns) {
    grid.addWidget(labelControl(), row, 0);
    // With numColumns 3 the text takes column 1 and the button column 2; with 5 the text spans
    // columns 1 to 3 and the button takes column 4.
    grid.addWidget(textControl(), row, 1, 1, std::max(1, numColumns - 2));
    grid.addWidget(button_, row, std::max(2, numColumns - 1));
}

} // namespace prefs
