/*
 * Builds the link widget. setLink fills in the text, tool tip, fixed packed size, colours and
 * pointer, and sizeHint hands that size back so the layout keeps it. A press goes to the line edit
 * first and is then announced through mouseDown.
 */
#include "narv/gui/swt/LinkText.h"

#include <QFontMetrics>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

namespace narv::gui::swt {

LinkText::LinkText(QWidget* parent, const QString& url) : QLineEdit(parent) {
    setFrame(false);
    // Sized by its text, not stretched by the layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLink(url);
}

void LinkText::setLink(const QString& url) {
    setText(url);
    // Shows the start of a long address rather than its end.
    setCursorPosition(0);
    setToolTip(QStringLiteral("Navigate to ") + url);

    QStyleOptionFrame option;
    initStyleOption(&option);
    const QFontMetrics metrics(font());
    // A little room for the text cursor at the end.
    const QSize content(metrics.horizontalAdvance(url) + 2 * metrics.averageCharWidth(), metrics.height());
    // The style adds the frame and margins a line edit draws around its content, so the packed
    // size matches a real line edit.
    packedSize_ = style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, this);
    // Tells the layout the hint has changed before the widget resizes itself to it.
    updateGeometry();
    resize(packedSize_);

    QPalette colours = palette();
    colours.setColor(QPalette::Text, QColor(Qt::blue));
    // Base takes the window colour so the field blends into its background.
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    setPalette(colours);

    setCursor(Qt::PointingHandCursor);
}

QSize LinkText::sizeHint() const {
    return packedSize_;
}

void LinkText::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    emit mouseDown(this);
}

} // namespace narv::gui::swt
