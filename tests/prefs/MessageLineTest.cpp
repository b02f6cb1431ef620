/*
 * Tests MessageLine, a one-line text inside a 300-pixel window, through setLine, shownText, isCut
 * and the tooltip. Every change is followed by processEvents, so layout and resizing take effect
 * before the checks. A text too wide is cut in the middle, while text() and the tooltip keep all
 * of it. Line ends show as blanks, and the size hints ask for no width, so the line never widens
 * its window.
 */
#include "prefs/MessageLine.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A line in a window of a fixed width, as the dialog holds it.
class MessageLineTest : public ::testing::Test {
protected:
    // The line is parented to the window and is destroyed with it. The window is shown and events
    // are processed, so the line has a real width before any test runs.
    void SetUp() override {
        auto* layout = new QHBoxLayout(&window);
        line = new prefs::MessageLine(&window);
        layout->addWidget(line);
        window.resize(300, 40);
        window.show();
        QApplication::processEvents();
    }
    void show(const QString& text) {
        line->setLine(text);
        QApplication::processEvents();
    }
    std::string shown() const { return line->shownText().toStdString(); }

    QWidget window;
    prefs::MessageLine* line = nullptr;
};

// Text that fits is shown as given, with no tooltip.
TEST_F(MessageLineTest, AShortTextShowsWholeWithoutATooltip) {
    show("Saved to /out/a.html");
    EXPECT_EQ(shown(), "Saved to /out/a.html");
    EXPECT_FALSE(line->isCut());
    EXPECT_TRUE(line->toolTip().isEmpty());
}

// The cut text keeps its start, contains the mark checked for and is narrower than the line, while
// text() and the tooltip keep it whole and the window stays 300 wide. Widening the window past the
// text's width must bring back the whole text, so the cut is worked out again on resize.
TEST_F(MessageLineTest, ALongTextIsCutInTheMiddleAndWholeInTheTooltip) {
    const QString text = "Saved to /home/user/" + QString(240, 'x') + "/the-file.html";
    show(text);
    EXPECT_TRUE(line->isCut());
    EXPECT_EQ(shown().rfind("Saved to", 0), 0u) << shown();
    EXPECT_NE(shown().find("\xE2\x80\xA6"), std::string::npos) << shown();
    EXPECT_LT(line->fontMetrics().horizontalAdvance(line->shownText()), line->width());
    EXPECT_EQ(line->text(), text);
    EXPECT_EQ(line->toolTip(), text);
    EXPECT_EQ(window.width(), 300);

    // Room enough: shown whole again.
    window.resize(line->fontMetrics().horizontalAdvance(text) + 100, 40);
    QApplication::processEvents();
    EXPECT_FALSE(line->isCut());
    EXPECT_TRUE(line->toolTip().isEmpty());
}

// Each line-break or tab character becomes one blank, so the two characters of a CRLF give two
// blanks. The height stays the same, and text() keeps the original.
TEST_F(MessageLineTest, LineEndsShowAsBlanksOnOneLine) {
    const int height = line->height();
    show("first\nsecond\r\nthird\tfourth");
    EXPECT_EQ(shown(), "first second  third fourth");
    EXPECT_EQ(line->height(), height);
    EXPECT_EQ(line->text(), "first\nsecond\r\nthird\tfourth");
}

// Both width hints stay under 20 even for 500 characters; the height hint is one line of the font
// plus the top and bottom margins.
TEST_F(MessageLineTest, AsksForNoWidthWhateverItsText) {
    show(QString(500, 'w'));
    EXPECT_LT(line->sizeHint().width(), 20);
    EXPECT_LT(line->minimumSizeHint().width(), 20);
    const QMargins margins = line->contentsMargins();
    EXPECT_EQ(line->sizeHint().height(), line->fontMetrics().height() + margins.top() + margins.bottom())
        << "one line high";
}

} // namespace
