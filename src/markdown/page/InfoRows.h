// Building blocks of the pages that only show fixed information (About,
// Products): a body with a grid of two columns, labels at the left and
// single-line boxes that fill the second column.
#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace markdown::page {

// A new body on parent, named, with a two-column grid; the second column
// takes the spare width.
QGridLayout* createInfoGrid(QWidget* parent, const char* name);
// A left-aligned row label.
QLabel* createRowLabel(const char* text, QWidget* parent);
// An editable single-line box with a frame, showing the start of value.
QLineEdit* createValueBox(const QString& value, const char* name, QWidget* parent);

} // namespace markdown::page
