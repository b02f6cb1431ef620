/*
 * Checks the LinkText widget. Whether built with an address or given a new one by setLink, it
 * shows the address as editable text and sets a "Navigate to" tooltip. It also uses blue text on
 * the parent's window colour, takes the pointing-hand cursor and sizes itself to its size hint.
 * Each mouse press emits mouseDown with the widget itself, so a receiver reads the text as it is
 * at that moment.
 */
#include "narv/gui/swt/LinkText.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using narv::gui::swt::LinkText;

class LinkTextTest : public ::testing::Test {
protected:
    // Each link gets this parent, whose window colour the link's background is compared against.
    QWidget parent;
};

TEST_F(LinkTextTest, ShowsTheAddressAsABlueLink) {
    // One ASCII and one non-ASCII address, so the text, tooltip and width checks also cover
    // multi-byte characters.
    for (const QString& url : {QStringLiteral("abc"), QStringLiteral("https://quenby.example/ñandú/日本")}) {
        SCOPED_TRACE(url.toStdString());
        LinkText link(&parent, url);
        EXPECT_EQ(link.text(), url);
        EXPECT_EQ(link.toolTip(), QStringLiteral("Navigate to ") + url);
        EXPECT_EQ(link.palette().color(QPalette::Text), QColor(Qt::blue));
        EXPECT_EQ(link.palette().color(QPalette::Base), parent.palette().color(QPalette::Window));
        EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(link.isReadOnly());
        // The hint must be at least as wide as the rendered address, so the whole address fits
        // without scrolling.
        EXPECT_GE(link.sizeHint().width(), link.fontMetrics().horizontalAdvance(url));
        EXPECT_EQ(link.size(), link.sizeHint());
    }
}

TEST_F(LinkTextTest, EmptyAddressGivesAnEmptyLink) {
    LinkText link(&parent, QString());
    EXPECT_TRUE(link.text().isEmpty());
    EXPECT_EQ(link.toolTip(), QStringLiteral("Navigate to "));
}

TEST_F(LinkTextTest, ANewLinkReplacesTextTipAndSize) {
    LinkText link(&parent, QStringLiteral("https://quenby.example/a-rather-long-address/with/parts"));
    const int longWidth = link.sizeHint().width();
    // The cursor is changed first so the last check shows that setLink sets the pointing hand
    // again.
    link.setCursor(Qt::IBeamCursor);
    link.setLink(QStringLiteral("x"));
    EXPECT_EQ(link.text(), QStringLiteral("x"));
    EXPECT_EQ(link.toolTip(), QStringLiteral("Navigate to x"));
    EXPECT_LT(link.sizeHint().width(), longWidth);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

// The owner reads the text at the time of the press, edits included.
TEST_F(LinkTextTest, EveryMouseButtonReportsTheLinkWithItsCurrentText) {
    LinkText link(&parent, QStringLiteral("https://quenby.example/"));
    // The parent is shown so the widget is visible when the simulated presses arrive.
    parent.show();
    QStringList seen;
    QObject::connect(&link, &LinkText::mouseDown, [&](LinkText* pressed) { seen << pressed->text(); });

    QTest::mouseClick(&link, Qt::LeftButton);
    link.setText(QStringLiteral("https://quenby.example/edited"));
    // Right and middle presses also emit mouseDown, and both report the edited text rather than
    // the address given at construction.
    QTest::mousePress(&link, Qt::RightButton);
    QTest::mousePress(&link, Qt::MiddleButton);

    EXPECT_EQ(seen, QStringList({QStringLiteral("https://quenby.example/"),
                                 QStringLiteral("https://quenby.example/edited"),
                                 QStringLiteral("https://quenby.example/edited")}));
}

} // namespace
