/*
 * Makes the widgets of the information pages: a named body without margins whose grid gives column
 * 1 the spare width, left-aligned row labels, and named line edits.
 */
#include "markdown/page/InfoRows.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace markdown::page {

QGridLayout* createInfoGrid(QWidget* parent, const char* name) {
    auto* body = new QWidget(parent);
    body->setObjectName(name);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    return grid;
}

QLabel* createRowLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* createValueBox(const QString& value, const char* name, QWidget* parent) {
    auto* box = new QLineEdit(value, parent);
    box->setObjectName(name);
    // The box shows the start of a long value, not its end.
    box->setCursorPosition(0);
    return box;
}

} // namespace markdown::page
