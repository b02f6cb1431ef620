#include "narv/sys/Shell.h"

#include "support/FakeOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using narv::sys::openFailed;
using narv::sys::openInBrowser;
using narv::sys::shellOpen;
using support::FakeOpener;

namespace {

class OpenerTest : public ::testing::Test {
protected:
    // FakeOpener is a single shared instance, so calls recorded by earlier tests are cleared
    // first.
    void SetUp() override { opener.clear(); }

    // Opens a known address and waits for it: a refused opening that had
    // started the opener anyway would have been recorded before it.
    std::vector<FakeOpener::Call> callsUpToSentinel() {
        const std::string sentinel = "http://sentinel.example/";
        EXPECT_GT(openInBrowser(sentinel), 32);
        auto calls = opener.waitForCalls(1);
        EXPECT_FALSE(calls.empty());
        // Only a trailing sentinel call is dropped; whatever comes before it was started by the
        // opening under test.
        if (!calls.empty() && calls.back() == FakeOpener::Call{sentinel}) {
            calls.pop_back();
        }
        return calls;
    }

    FakeOpener& opener = FakeOpener::instance();
};

// name becomes the test's name; address goes to openInBrowser as it stands.
struct Address {
    const char* name;
    std::string address;
};

class BrowserAddressTest : public OpenerTest, public ::testing::WithParamInterface<Address> {};

} // namespace

TEST_P(BrowserAddressTest, TheOpenerReceivesTheAddressUnchangedAsItsOneArgument) {
    EXPECT_GT(openInBrowser(GetParam().address), 32);
    const auto calls = opener.waitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], FakeOpener::Call{GetParam().address});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BrowserAddressTest,
    ::testing::Values(
        Address{"APlainAddress", "http://example.com/path?q=1"},
        Address{"UpperCaseInTheHost", "https://Example.COM/Upper/Case"},
        Address{"EscapesValidAndInvalid", "http://example.com/%41%42?q=%zz&r=%2F"},
        Address{"BlanksInPathAndQuery", "http://example.com/a b?q=c d"},
        Address{"QuotesAndShellCharacters", "http://example.com/?q=\"x\" -y \"z 'w' $HOME `id`;&|"},
        Address{"ASwitchLikeTail", "http://example.com/ --new-window"},
        Address{"AQueryAndAFragment", "https://example.com/p?a=1&b=-2#top"},
        Address{"ABareHost", "www.example.com"}, Address{"APathWithoutScheme", "/usr/share/doc/readme.html"},
        Address{"NonAsciiText", "mailto:someone@example.com?subject=caf\xC3\xA9 \xE2\x80\x94 ok"},
        Address{"BlanksAlone", "   "}),
    [](const ::testing::TestParamInfo<Address>& row) { return std::string(row.param.name); });

class RefusedAddressTest : public OpenerTest, public ::testing::WithParamInterface<std::string> {};

// Each row begins with "-" or is empty, which the opener could take as a switch or as no argument.
TEST_P(RefusedAddressTest, TextTheOpenerWouldTakeForASwitchOrNothingStartsNothing) {
    EXPECT_EQ(openInBrowser(GetParam()), openFailed);
    EXPECT_TRUE(callsUpToSentinel().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedAddressTest,
                         ::testing::Values("-new-window http://example.com", "--help", "-", ""));

TEST_F(OpenerTest, AFileReachesTheOpenerAsOneFileUrlWhateverItsName) {
    QTemporaryDir dir;
    // The name starts with a dash and holds blanks and both kinds of quote, so it must not be
    // split or read as a switch.
    const QString path = dir.filePath("-a b \"c\" 'd'.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_GT(shellOpen(path.toStdString()), 32);
    const auto calls = opener.waitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 1u);
    const QString received = QString::fromStdString(calls[0][0]);
    EXPECT_TRUE(received.startsWith("file:///")) << calls[0][0];
    // Blanks must be percent-encoded in the URL, so it stays a single unbroken argument.
    EXPECT_FALSE(received.contains(' ')) << calls[0][0];
    EXPECT_EQ(QUrl(received).toLocalFile(), path);
}

TEST_F(OpenerTest, ARelativeFileIsOpenedByItsFullPath) {
    QTemporaryDir dir;
    QFile file(dir.filePath("doc.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString previous = QDir::currentPath();
    // The current folder is changed only around the call and is put back before any assertion
    // could return early.
    QDir::setCurrent(dir.path());
    const auto result = shellOpen("doc.txt");
    QDir::setCurrent(previous);

    EXPECT_GT(result, 32);
    const auto calls = opener.waitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0],
              FakeOpener::Call{QUrl::fromLocalFile(dir.filePath("doc.txt")).toString().toStdString()});
}

TEST_F(OpenerTest, AMissingFileFailsAndStartsNothing) {
    QTemporaryDir dir;
    EXPECT_EQ(shellOpen(dir.filePath("missing.txt").toStdString()), openFailed);
    // An empty path fails as well, and the sentinel check below proves neither call started the
    // opener.
    EXPECT_EQ(shellOpen(""), openFailed);
    EXPECT_TRUE(callsUpToSentinel().empty());
}

TEST_F(OpenerTest, NoOpenerOnThePathFails) {
    const QByteArray path = qgetenv("PATH");
    // PATH is put back before the check, so a failing expectation cannot leave it pointing
    // nowhere.
    qputenv("PATH", "/nonexistent");
    const auto result = openInBrowser("http://example.com/");
    qputenv("PATH", path);
    EXPECT_EQ(result, openFailed);
}
