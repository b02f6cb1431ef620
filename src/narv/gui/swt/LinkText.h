// A web address shown as a link: blue text on the widget background, a hand
// pointer over it and a tool tip naming the target. It only looks like a
// link: the owner connects to mouseDown() and reads text() back, so a click
// hands over whatever the (editable) text holds at that moment.
#pragma once

#include <QLineEdit>
#include <QSize>
#include <QString>

namespace narv::gui::swt {

class LinkText : public QLineEdit {
    Q_OBJECT

public:
    LinkText(QWidget* parent, const QString& url);

    // Sets the text, the tool tip "Navigate to <url>", the size of the
    // text, the blue colour and the hand pointer.
    virtual void setLink(const QString& url);

    // The size the widget took at the last setLink().
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Any mouse button pressed on the widget.
    void mouseDown(narv::gui::swt::LinkText* link);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QSize packedSize_;
};

} // namespace narv::gui::swt
