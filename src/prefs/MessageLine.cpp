/*
 * Draws a label's text as one elided line and keeps the tooltip holding the full text whenever the
 * line is cut. setLine() and every resize recompute whether the text fits; painting draws
 * shownText() itself instead of QLabel's text, so the label never wraps or asks for more width.
 */
#include "prefs/MessageLine.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace prefs {

MessageLine::MessageLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Ignored width lets the layout shrink the line below its text's width; Fixed keeps it one
    // line tall.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void MessageLine::setLine(const QString& text) {
    setText(text);
    updateToolTip();
    update();
}

QString MessageLine::oneLine() const {
    // Line ends and tabs would make the line taller or ragged.
    QString line = text();
    for (QChar& c : line) {
        if (c == '\n' || c == '\r' || c == '\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = ' ';
        }
    }
    return line;
}

QString MessageLine::shownText() const {
    // Computed from the present width on every call, so it is right after each resize without any
    // cached state.
    return fontMetrics().elidedText(oneLine(), Qt::ElideMiddle, contentsRect().width());
}

bool MessageLine::isCut() const {
    return shownText() != oneLine();
}

QSize MessageLine::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The width is only the margins, so however long the text, the line asks for no room of its
    // own.
    return {margins.left() + margins.right(), fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize MessageLine::minimumSizeHint() const {
    return sizeHint();
}

void MessageLine::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, option.palette,
                          isEnabled(), shownText(), foregroundRole());
}

void MessageLine::resizeEvent(QResizeEvent* event) {
    // The tooltip follows the width: widening the window until the text fits removes it, narrowing
    // it back restores it.
    QLabel::resizeEvent(event);
    updateToolTip();
}

void MessageLine::updateToolTip() {
    setToolTip(isCut() ? text() : QString());
}

} // namespace prefs
