// The dialog's message and error lines: one line of plain text that never
// asks for more width than it has, so a long message cannot widen the
// window. A text that does not fit is shown cut in the middle with an
// ellipsis, keeping its start and its end (a path's file name); the whole
// text stays in text() and in the tooltip.
#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

namespace prefs {

class MessageLine : public QLabel {
    Q_OBJECT

public:
    explicit MessageLine(QWidget* parent = nullptr);

    // Sets the whole text; what shows depends on the width.
    void setLine(const QString& text);
    // What the line shows at its present width: the text on one line, cut
    // in the middle when it does not fit.
    QString shownText() const;
    bool isCut() const;

    // One line high, and no width of its own: the layout decides.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString oneLine() const;
    void updateToolTip();
};

} // namespace prefs
