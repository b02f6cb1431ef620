#include "prefs/StringButtonFieldEditor.h"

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
        if (!value.isNull()) {
            setStringValue(value);
        }
    });
}

void StringButtonFieldEditor::fillIntoGrid(QGridLayout& grid, int row, int numColumns) {
    grid.addWidget(labelControl(), row, 0);
    grid.addWidget(textControl(), row, 1, 1, std::max(1, numColumns - 2));
    grid.addWidget(button_, row, std::max(2, numColumns - 1));
}

} // namespace prefs
