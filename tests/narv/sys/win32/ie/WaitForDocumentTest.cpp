/*
 * Exercises waitForDocument, which pauses 50 ms and then polls the browser for its document until
 * the time budget is spent. It also covers documentBody, which goes from browser to document to
 * body. Most tests pass a Pause that only records each requested delay, so polling costs no time.
 * One test uses the default pause to check that a WM_QUIT taken off the queue during a pause is
 * posted again. DocumentWait reports whether a poll answered S_OK and, unless release is asked
 * for, carries the document with one reference the caller owns.
 */
#include "FakeBrowser.h"
#include "FakeDocument.h"
#include "narv/sys/win32/ie/IE.h"
#include "support/ComScope.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using namespace narv::sys::win32::ie;

namespace {

class WaitForDocumentTest : public support::ComScope {
protected:
    WaitForDocumentTest() { browser.document = &document; }

    // A pause that only counts, so that polls cost no time.
    Pause counting() {
        // Returning true lets polling go on after each pause. The int& argument is not used here.
        return [this](std::uint32_t milliseconds, int&) {
            pauses.push_back(milliseconds);
            return true;
        };
    }

    support::FakeBrowser browser;
    support::FakeDocument document;
    std::vector<std::uint32_t> pauses;
};

// Empties the thread's queue without dispatching.
void drain() {
    MSG message;
    // Removes every queued message, a stray WM_QUIT included, so the quit check starts from an
    // empty queue.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace

TEST_F(WaitForDocumentTest, LessThanOnePollMakesNoCall) {
    // 49 ms is less than one 50 ms poll, so there is no pause and no get_Document call.
    const DocumentWait wait = waitForDocument(&browser, false, 49, counting());
    EXPECT_FALSE(wait.arrived);
    EXPECT_EQ(wait.document, nullptr);
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(browser.documentCalls, 0);
}

TEST_F(WaitForDocumentTest, ANullBrowserMakesNoCall) {
    EXPECT_FALSE(waitForDocument(nullptr, false, 5000, counting()).arrived);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(WaitForDocumentTest, FiveSecondsAreAHundredPollsEachAfterFiftyMilliseconds) {
    // readyAt 1000 is beyond any poll this budget allows, and 5000 / 50 gives 100 pauses, each
    // followed by one poll.
    browser.readyAt = 1000;
    const DocumentWait wait = waitForDocument(&browser, false, 5000, counting());
    EXPECT_FALSE(wait.arrived);
    EXPECT_EQ(wait.document, nullptr);
    EXPECT_EQ(pauses, std::vector<std::uint32_t>(100, 50));
    EXPECT_EQ(browser.documentCalls, 100);
}

TEST_F(WaitForDocumentTest, TheFirstSOkEndsThePollingAndTheCallerOwnsTheDocument) {
    // Poll 3 is the first to answer S_OK, so polling stops after three pauses and three calls.
    browser.readyAt = 3;
    const DocumentWait wait = waitForDocument(&browser, false, 5000, counting());
    EXPECT_TRUE(wait.arrived);
    EXPECT_EQ(wait.document, static_cast<IDispatch*>(&document));
    EXPECT_EQ(browser.documentCalls, 3);
    EXPECT_EQ(pauses.size(), 3u);
    // Two references: the fake's own and the one handed to the caller in wait.document.
    EXPECT_EQ(document.references, 2);
    wait.document->Release();
}

TEST_F(WaitForDocumentTest, WithReleaseOnlyTheArrivalIsReported) {
    // With true as the second argument, arrival is reported but the document reference is given
    // back at once.
    const DocumentWait wait = waitForDocument(&browser, true, 5000, counting());
    EXPECT_TRUE(wait.arrived);
    EXPECT_EQ(wait.document, nullptr) << "no pointer to a released document";
    EXPECT_EQ(document.references, 1);
}

TEST_F(WaitForDocumentTest, AReferenceThatAFailedPollWroteIsReleased) {
    browser.readyAt = 1000;
    // Failing polls still write pendingDocument, and each such reference must be released. A 200
    // ms budget gives four polls.
    browser.pendingDocument = &document;
    EXPECT_FALSE(waitForDocument(&browser, false, 200, counting()).arrived);
    EXPECT_EQ(browser.documentCalls, 4);
    EXPECT_EQ(document.references, 1);
}

TEST_F(WaitForDocumentTest, AQuitTakenWhilePollingIsPostedAgainAndPollingGoesOn) {
    drain();
    browser.readyAt = 1000;
    // Puts WM_QUIT with exit code 7 on this thread's queue before the wait begins.
    PostQuitMessage(7);
    // The real pause: it takes the quit off the queue.
    EXPECT_FALSE(waitForDocument(&browser, true, 100).arrived);
    EXPECT_EQ(browser.documentCalls, 2) << "the quit ended one pause, not the polling";
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "the program still sees the quit";
    EXPECT_EQ(message.wParam, 7u) << "with the exit code it was given";
    // Leaves the queue empty so later tests on this thread see no leftover messages.
    drain();
}

TEST_F(WaitForDocumentTest, TheDocumentBodyComesWithOneReferenceAndTheDocumentIsGivenBack) {
    support::FakeElement body;
    document.body = &body;
    // documentBody returns the body with one added reference and releases the document it fetched
    // on the way.
    IHTMLElement* got = documentBody(&browser);
    EXPECT_EQ(got, &body);
    EXPECT_EQ(body.references, 2);
    EXPECT_EQ(document.references, 1);
    got->Release();
    // A null browser, or a browser with no document, gives null.
    EXPECT_EQ(documentBody(nullptr), nullptr);
    browser.document = nullptr;
    EXPECT_EQ(documentBody(&browser), nullptr);
}
