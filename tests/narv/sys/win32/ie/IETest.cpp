/*
 * Drives IE against a fake browser from support::BrowserClass and checks every call IE makes on it
 * and every reference count it leaves. The fixture links a fake document and body into the browser
 * so that pageText has something to read. IESetterTest runs a table of setters through one shared
 * check. IEUnavailableTest makes the browser unobtainable, so each method must answer false or
 * empty without touching the browser. Calls are recorded as strings, with true shown as -1 and
 * false as 0. A count of 1 means only the fixture's own reference remains.
 */
#include "narv/sys/win32/ie/IE.h"

#include "BrowserClass.h"
#include "FakeDocument.h"
#include "narv/core/Exception.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using narv::sys::win32::ie::IE;

namespace {

using Calls = std::vector<std::string>;

// A browser whose page, once navigated, has a document with a body.
class IETest : public support::BrowserClass {
protected:
    // The links are plain pointers set before any IE exists, because IE's constructor already
    // calls the browser and pageText later follows browser to document to body.
    IETest() {
        browser.document = &document;
        document.body = &body;
        body.text = L"Page text";
    }
    support::FakeDocument document;
    support::FakeElement body;
};

} // namespace

// The inner scope ends IE's life before the final checks, so the last two expectations see what
// the destructor did.
TEST_F(IETest, ConstructionShowsTheBrowserAndDestructionQuitsIt) {
    {
        IE ie;
        EXPECT_EQ(ie.webBrowser(), &browser);
        EXPECT_EQ(browser.references, 2) << "the object holds one reference";
        EXPECT_EQ(browser.calls, (Calls{"put_Visible(-1)"}));
    }
    // Destruction adds Quit() and gives back IE's reference, so the count drops from 2 to 1.
    EXPECT_EQ(browser.calls, (Calls{"put_Visible(-1)", "Quit()"}));
    EXPECT_EQ(browser.references, 1);
}

namespace {

// One row of the setter table: a label used as the test name, the action to run, and the single
// call string that action must record.
struct SetterCase {
    const char* name;
    std::function<bool(IE&)> set;
    const char* call;
};

// Lets gtest print a failing row by its label instead of its raw bytes.
void PrintTo(const SetterCase& row, std::ostream* out) {
    *out << row.name;
}

class IESetterTest : public IETest, public ::testing::WithParamInterface<SetterCase> {};

} // namespace

TEST_P(IESetterTest, EachSetterIsOneCallTrueOnlyForSOk) {
    const SetterCase& row = GetParam();
    IE ie;
    // Drops the put_Visible(-1) recorded by construction, so only this test's two calls are
    // compared.
    browser.calls.clear();
    EXPECT_TRUE(row.set(ie));
    // Answers are keyed by the call's name without arguments, e.g. "put_Left(-20)" becomes
    // "put_Left". S_FALSE is still a success code, yet the setter must now return false, because
    // only S_OK counts.
    browser.answers[std::string(row.call).substr(0, std::string(row.call).find('('))] = S_FALSE;
    EXPECT_FALSE(row.set(ie));
    EXPECT_EQ(browser.calls, (Calls{row.call, row.call}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IESetterTest,
    ::testing::Values(
        SetterCase{"VisibleTrue", [](IE& ie) { return ie.visible(true); }, "put_Visible(-1)"},
        SetterCase{"VisibleFalse", [](IE& ie) { return ie.visible(false); }, "put_Visible(0)"},
        SetterCase{"Left", [](IE& ie) { return ie.left(-20); }, "put_Left(-20)"},
        SetterCase{"Top", [](IE& ie) { return ie.top(30); }, "put_Top(30)"},
        SetterCase{"Width", [](IE& ie) { return ie.width(800); }, "put_Width(800)"},
        SetterCase{"Height", [](IE& ie) { return ie.height(600); }, "put_Height(600)"},
        SetterCase{"StatusBar", [](IE& ie) { return ie.statusBar(true); }, "put_StatusBar(-1)"},
        SetterCase{"ToolBarTakesMinusOne", [](IE& ie) { return ie.toolBar(true); }, "put_ToolBar(-1)"},
        SetterCase{"ToolBarOff", [](IE& ie) { return ie.toolBar(false); }, "put_ToolBar(0)"},
        SetterCase{"MenuBar", [](IE& ie) { return ie.menuBar(false); }, "put_MenuBar(0)"},
        SetterCase{"FullScreen", [](IE& ie) { return ie.fullScreen(true); }, "put_FullScreen(-1)"},
        SetterCase{"Silent", [](IE& ie) { return ie.silent(true); }, "put_Silent(-1)"},
        SetterCase{"NavigateToTheAddressGiven", [](IE& ie) { return ie.navigate("http://127.0.0.1/given"); },
                   "Navigate(http://127.0.0.1/given)"},
        SetterCase{"NavigateToTheStoredAddressWhateverIsGiven",
                   [](IE& ie) {
                       // With url set, navigate ignores its argument, and the stored address is
                       // what reaches the browser.
                       ie.url = "http://127.0.0.1/stored";
                       return ie.navigate("http://127.0.0.1/given");
                   },
                   "Navigate(http://127.0.0.1/stored)"}),
    [](const ::testing::TestParamInfo<SetterCase>& row) { return std::string(row.param.name); });

TEST_F(IETest, StopIgnoresTheAnswer) {
    IE ie;
    // stop returns nothing, so E_FAIL from the browser must neither throw nor add any call beyond
    // Stop().
    browser.answers["Stop"] = E_FAIL;
    ie.stop();
    EXPECT_EQ(browser.calls, (Calls{"put_Visible(-1)", "Stop()"}));
}

// pageText navigates to url, waits for the document, then returns the body's wide text converted
// to a narrow string.
TEST_F(IETest, PageTextLoadsTheStoredAddressAndReadsTheBody) {
    IE ie;
    ie.url = "http://127.0.0.1/page";
    EXPECT_EQ(ie.pageText(), "Page text");
    EXPECT_EQ(browser.calls, (Calls{"put_Visible(-1)", "Navigate(http://127.0.0.1/page)"}));
    EXPECT_EQ(document.references, 1) << "every document reference taken is given back";
    EXPECT_EQ(body.references, 1);
}

// With url empty, pageText returns before navigating or asking for a document.
TEST_F(IETest, PageTextWithoutAnAddressIsEmptyAndNavigatesNowhere) {
    IE ie;
    EXPECT_EQ(ie.pageText(), "");
    EXPECT_EQ(browser.calls, (Calls{"put_Visible(-1)"}));
    EXPECT_EQ(browser.documentCalls, 0);
}

TEST_F(IETest, PageTextOfAPageWithoutBodyIsEmpty) {
    // With no body, pageText must still give back the document reference it took and return empty.
    document.body = nullptr;
    IE ie;
    ie.url = "http://127.0.0.1/page";
    EXPECT_EQ(ie.pageText(), "");
    EXPECT_EQ(document.references, 1);
}

TEST_F(IETest, PageTextReadsWhateverIsThereWhenNoDocumentCameInTime) {
    // Every poll fails for the full five seconds; the document that the
    // browser holds all the same is read.
    browser.readyAt = 1000;
    // With readyAt at 1000 every poll fails, but pendingDocument is what a last fetch after the
    // wait still hands out.
    browser.pendingDocument = &document;
    IE ie;
    ie.url = "http://127.0.0.1/slow";
    EXPECT_EQ(ie.pageText(), "Page text");
    EXPECT_EQ(browser.documentCalls, 101) << "a hundred polls, then the document is taken";
    EXPECT_EQ(document.references, 1);
}

TEST_F(IETest, AnExceptionWhileReadingTheTextComesAfterTheBodyIsReleased) {
    // A lone high surrogate cannot be converted, so conversion throws. Both counts back at 1 show
    // the body and the document were released before the exception left pageText.
    body.text = L"\xD800 lone surrogate";
    IE ie;
    ie.url = "http://127.0.0.1/page";
    EXPECT_THROW(ie.pageText(), narv::core::Exception);
    EXPECT_EQ(body.references, 1);
    EXPECT_EQ(document.references, 1);
}

TEST_F(IETest, QuitEndsTheBrowserOnceAndLaterCallsDoNothing) {
    {
        IE ie;
        // quit calls Quit() and drops the browser pointer, so every later call finds no browser.
        ie.quit();
        EXPECT_EQ(ie.webBrowser(), nullptr);
        EXPECT_EQ(browser.references, 1) << "the reference is given up at once";
        // A second quit must not call Quit() again.
        ie.quit();
        EXPECT_FALSE(ie.visible(true));
        EXPECT_FALSE(ie.navigate("http://127.0.0.1/"));
        ie.stop();
        ie.url = "http://127.0.0.1/";
        EXPECT_EQ(ie.pageText(), "");
    }
    EXPECT_EQ(browser.calls, (Calls{"put_Visible(-1)", "Quit()"})) << "the destructor quits nothing more";
    EXPECT_EQ(browser.references, 1);
}

namespace {

class IEUnavailableTest : public support::BrowserClass {
protected:
    // With creation answering this failure code, IE is left without a browser.
    IEUnavailableTest() { answer = CO_E_SERVER_EXEC_FAILURE; }
};

} // namespace

TEST_F(IEUnavailableTest, AnObjectWithoutBrowserAnswersFalseAndEmpty) {
    IE ie;
    EXPECT_EQ(ie.webBrowser(), nullptr);
    EXPECT_FALSE(ie.visible(true));
    EXPECT_FALSE(ie.left(1));
    EXPECT_FALSE(ie.toolBar(true));
    EXPECT_FALSE(ie.navigate("http://127.0.0.1/"));
    ie.stop();
    ie.url = "http://127.0.0.1/";
    EXPECT_EQ(ie.pageText(), "");
    ie.quit();
    // Not even put_Visible is recorded, so without a browser the constructor skips it as well.
    EXPECT_TRUE(browser.calls.empty());
    EXPECT_EQ(browser.references, 1);
}
