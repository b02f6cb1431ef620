/*
 * Tests the preference page that lays out a product table as a grid, where each table row becomes
 * a name line, a features line and a link line, followed by a horizontal separator. TablePage
 * overrides the table source so a test can feed its own rows. contentsOf reads the built grid back
 * as label and value text pairs, which the tests compare with what a table should give. The tests
 * cover creation through the page factory, an empty table, height growing with the row count, and
 * a pressed link handing its current text to the fake opener. Each page needs createControl()
 * before its grid can be read.
 */
#include "markdown/page/ProductsPage.h"

#include "narv/gui/swt/LinkText.h"
#include "markdown/page/PageRegistry.h"
#include "prefs/PageFactory.h"
#include "support/FakeOpener.h"
#include "support/ScopedSettingsModule.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

using markdown::page::ProductRow;
using markdown::page::ProductsPage;
using narv::gui::swt::LinkText;

// The page over a table of the test's choice.
class TablePage : public ProductsPage {
public:
    // Takes the rows by value and moves them in, so the test's braced lists need no named vector.
    explicit TablePage(std::vector<ProductRow> rows) : rows_(std::move(rows)) {}

protected:
    // Returns a copy on each call, so everything the page builds comes from the rows given at
    // construction.
    std::vector<ProductRow> rows() const override { return rows_; }

private:
    std::vector<ProductRow> rows_;
};

// What the page's grid holds, row by row: the label's text and the value's
// text, or "---" for a separator over both columns.
std::vector<std::pair<QString, QString>> contentsOf(const ProductsPage& page) {
    std::vector<std::pair<QString, QString>> rows;
    // The grid is found by the object name "productsBody". If no such child or no grid layout
    // exists, an empty list comes back, which the empty-table test would also accept.
    auto* body = page.findChild<QWidget*>("productsBody");
    auto* grid = body != nullptr ? qobject_cast<QGridLayout*>(body->layout()) : nullptr;
    if (grid == nullptr) {
        return rows;
    }
    // Cells with nothing in column 0 are skipped, so gaps in the layout do not show up as empty
    // pairs.
    for (int row = 0; row < grid->rowCount(); ++row) {
        QLayoutItem* first = grid->itemAtPosition(row, 0);
        if (first == nullptr) {
            continue;
        }
        // A horizontal line in column 0 counts as a separator. Finding the same widget in column 1
        // shows that it spans both columns, and 15 is the height the page is expected to give it.
        if (auto* line = qobject_cast<QFrame*>(first->widget());
            line != nullptr && line->frameShape() == QFrame::HLine) {
            EXPECT_EQ(grid->itemAtPosition(row, 1)->widget(), line) << "a separator spans both columns";
            EXPECT_EQ(line->height(), 15);
            rows.emplace_back("---", "");
            continue;
        }
        auto* label = qobject_cast<QLabel*>(first->widget());
        QWidget* value = grid->itemAtPosition(row, 1)->widget();
        QString text;
        // The "link " prefix makes a link and a plain text box with the same text compare as
        // different; any other widget gives an empty value.
        if (auto* link = qobject_cast<LinkText*>(value)) {
            text = "link " + link->text();
        } else if (auto* box = qobject_cast<QLineEdit*>(value)) {
            text = box->text();
        }
        // A missing label gives an empty string instead of ending the walk.
        rows.emplace_back(label != nullptr ? label->text() : QString(), text);
    }
    return rows;
}

TEST(ProductsPage, IsMadeByTheFactoryWithTheStoredTable) {
    // Pages must be registered before the factory can create this one by its qualified name.
    markdown::page::registerPages();
    std::unique_ptr<prefs::PreferencePage> page =
        prefs::PageFactory::instance().create("markdown.page.ProductsPage.ProductsPage");
    ASSERT_NE(dynamic_cast<ProductsPage*>(page.get()), nullptr);
    page->createControl();
    // findChild with no name matches any push button, so null means the page adds no buttons at
    // all.
    EXPECT_EQ(page->findChild<QPushButton*>(), nullptr) << "no Restore Defaults or Apply";

    const std::vector<ProductRow> table = markdown::page::productTable();
    ASSERT_FALSE(table.empty());
    std::vector<std::pair<QString, QString>> expected;
    for (const ProductRow& row : table) {
        EXPECT_FALSE(row[0].empty());
        EXPECT_FALSE(row[1].empty());
        // rfind with position 0 can only match at the start, so a result of 0 is a prefix test.
        EXPECT_EQ(row[2].rfind("https://www.quenby.example/", 0), 0u) << row[2];
        // Each table row expands to four grid rows; for example, two table rows give eight pairs,
        // the last of them a separator.
        expected.emplace_back("Name:", QString::fromStdString(row[0]));
        expected.emplace_back("Features:", QString::fromStdString(row[1]));
        expected.emplace_back("Home:", "link " + QString::fromStdString(row[2]));
        expected.emplace_back("---", "");
    }
    EXPECT_EQ(contentsOf(*dynamic_cast<ProductsPage*>(page.get())), expected);
}

TEST(ProductsPage, EmptyTableGivesAnEmptyPage) {
    TablePage page({});
    page.createControl();
    EXPECT_TRUE(contentsOf(page).empty());
    // With no rows there are no labels at all, not even a heading.
    EXPECT_TRUE(page.findChildren<QLabel*>().isEmpty());
}

TEST(ProductsPage, SizeFollowsTheRows) {
    const ProductRow row{"Name", "Features", "https://www.quenby.example/x/"};
    TablePage one({row});
    TablePage three({row, row, row});
    one.createControl();
    three.createControl();
    // Only the order is checked: three rows must be taller than one, not three times as tall.
    EXPECT_GT(three.computeSize().height(), one.computeSize().height());
}

// A link hands over exactly the text it holds when it is pressed.
TEST(ProductsPage, LinkOpensTheTextItHolds) {
    auto& opener = support::FakeOpener::instance();
    // The opener is a shared instance, so calls left by earlier tests are dropped before counting.
    opener.clear();
    support::ScopedSettingsModule settings;
    TablePage page({{"One", "First", "https://www.quenby.example/one/"},
                    {"Two", "Second", "https://www.quenby.example/two/?from=pellora&x=1"}});
    page.createControl();
    const QList<LinkText*> links = page.findChildren<LinkText*>();
    ASSERT_EQ(links.size(), 2);

    // links[1] holds the second row's link, as the first expected call below shows.
    QTest::mousePress(links[1], Qt::LeftButton);
    // Waiting for the first call before the next press keeps the recorded calls in press order.
    ASSERT_EQ(opener.waitForCalls(1).size(), 1u);
    // The link's text is changed after the page was built; the expected call shows a press opens
    // the text held now, and the middle button works like the left.
    links[0]->setText("https://www.quenby.example/edited/");
    QTest::mousePress(links[0], Qt::MiddleButton);

    const auto calls = opener.waitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    // The query string, '&' included, is handed over whole.
    EXPECT_EQ(calls[0], support::FakeOpener::Call({"https://www.quenby.example/two/?from=pellora&x=1"}));
    EXPECT_EQ(calls[1], support::FakeOpener::Call({"https://www.quenby.example/edited/"}));
}

} // namespace
