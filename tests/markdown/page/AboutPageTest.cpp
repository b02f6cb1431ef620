/*
 * Tests the about preference page, made through the page factory as the page tree makes it. It
 * checks a two-column grid of five labelled rows with a description spanning both columns, and the
 * absence of buttons. It also checks that the page takes the batch page's size when one exists,
 * and that the home link opens the configured home URL through a fake opener.
 */
#include "markdown/page/AboutPage.h"

#include "markdown/config/Config.h"
#include "markdown/page/MarkdownPage.h"
#include "narv/gui/swt/LinkText.h"
#include "markdown/page/PageRegistry.h"
#include "prefs/PageFactory.h"
#include "support/FakeOpener.h"
#include "support/ScopedSettingsModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

using markdown::page::AboutPage;
using narv::gui::swt::LinkText;

// Made through the factory, as the page tree makes it.
std::unique_ptr<AboutPage> makePage() {
    // Pages must be registered before the factory can create one by name.
    markdown::page::registerPages();
    std::unique_ptr<prefs::PreferencePage> page =
        prefs::PageFactory::instance().create("markdown.page.AboutPage.AboutPage");
    // If the page is not an AboutPage, the unique_ptr still owns it and frees it on return.
    // Otherwise release moves ownership to the typed pointer, so the page is deleted once.
    auto* about = dynamic_cast<AboutPage*>(page.get());
    if (about == nullptr) {
        return nullptr;
    }
    page.release();
    std::unique_ptr<AboutPage> result(about);
    // The widget lookups in the tests need the controls built, so createControl runs here.
    result->createControl();
    return result;
}

// Gives null when the "aboutBody" widget or a grid layout on it is missing; the tests assert on
// that.
QGridLayout* gridOf(const AboutPage& page) {
    auto* body = page.findChild<QWidget*>("aboutBody");
    return body != nullptr ? qobject_cast<QGridLayout*>(body->layout()) : nullptr;
}

// Gives null for an empty cell or an item without a widget. A widget spanning cells is found at
// each of them, and the description check relies on this.
QWidget* cell(QGridLayout* grid, int row, int column) {
    QLayoutItem* item = grid->itemAtPosition(row, column);
    return item != nullptr ? item->widget() : nullptr;
}

// Gives an empty string for any widget that is not a line edit, so a label in a value cell fails
// the comparison.
QString valueText(QWidget* widget) {
    if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        return box->text();
    }
    return {};
}

TEST(AboutPage, ShowsItsRowsThenTheDescription) {
    auto page = makePage();
    ASSERT_NE(page, nullptr);
    QGridLayout* grid = gridOf(*page);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->columnCount(), 2);

    const QString labels[] = {"Name:", "Version:", "Update", "Home:", "Support:"};
    for (int row = 0; row < 5; ++row) {
        auto* label = qobject_cast<QLabel*>(cell(grid, row, 0));
        ASSERT_NE(label, nullptr) << row;
        EXPECT_EQ(label->text(), labels[row]);
        EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
    }
    EXPECT_EQ(valueText(cell(grid, 0, 1)), QString::fromStdString(markdown::config::productName()));
    EXPECT_EQ(valueText(cell(grid, 1, 1)), QString::fromStdString(markdown::config::productVersion()));
    EXPECT_EQ(valueText(cell(grid, 2, 1)), QStringLiteral("Free updates"));
    auto* home = qobject_cast<LinkText*>(cell(grid, 3, 1));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->text(), QString::fromStdString(markdown::config::homeUrl()));
    EXPECT_EQ(valueText(cell(grid, 4, 1)), QStringLiteral("support@quenby.example"));

    // Below the rows, over both columns, taking the remaining height.
    auto* description = qobject_cast<QPlainTextEdit*>(cell(grid, 5, 0));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(cell(grid, 5, 1), description);
    EXPECT_TRUE(
        description->toPlainText().startsWith("Pellora Markdown turns plain Markdown texts into HTML"));
    EXPECT_FALSE(description->isReadOnly());
    EXPECT_EQ(description->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(description->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // A positive stretch on the description row lets it take the remaining height.
    EXPECT_GT(grid->rowStretch(5), 0);
    EXPECT_EQ(description->sizeHint().width(), 450);
}

TEST(AboutPage, HasNoDefaultsOrApplyButtons) {
    auto page = makePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QPushButton*>(), nullptr);
}

// Stands in for the batch page with a size of its own.
class SizedBatchPage : public markdown::page::MarkdownPage {
public:
    // The test expects batchPage() to find an instance while it exists and to return null once it
    // is destroyed.
    QSize doComputeSize() const override { return {777, 555}; }
};

TEST(AboutPage, TakesTheBatchPagesSize) {
    {
        SizedBatchPage batch;
        auto page = makePage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->computeSize(), QSize(777, 555));
    }
    // Without a batch page the page sizes itself rather than failing.
    ASSERT_EQ(markdown::page::batchPage(), nullptr);
    auto page = makePage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->computeSize().isValid());
}

// Any button on the link opens the home page, whatever the link now says.
TEST(AboutPage, HomeLinkOpensTheHomePage) {
    // The opener is shared across tests, so it is cleared first to drop calls from earlier ones.
    auto& opener = support::FakeOpener::instance();
    opener.clear();
    // A local ScopedSettingsModule stands in for the fixture member that this plain TEST lacks.
    support::ScopedSettingsModule settings;
    auto page = makePage();
    ASSERT_NE(page, nullptr);
    auto* home = page->findChild<LinkText*>("aboutHome");
    ASSERT_NE(home, nullptr);

    QTest::mousePress(home, Qt::LeftButton);
    home->setText("https://elsewhere.example/");
    QTest::mousePress(home, Qt::RightButton);

    const auto calls = opener.waitForCalls(2);
    // The page is expected to pass the home URL as normalised by QUrl::fromUserInput and
    // percent-encoded, and not the raw setting.
    const std::string expected =
        QUrl::fromUserInput(QString::fromStdString(markdown::config::homeUrl())).toEncoded().toStdString();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call, support::FakeOpener::Call({expected}));
    }
}

} // namespace
