/*
 * Checks the helpers that walk from a browser to its HTML document, its body and its elements, and
 * that read text and titles along the way. The fixture wires the doubles into one graph: the
 * browser's get_Document gives the document, the document answers for IHTMLDocument3 through its
 * others list, and that interface maps the id "main" to one element. Beside each result, the tests
 * check reference counts, so a helper that keeps or drops one reference too many shows up. They
 * also check MallocSpy::held, whose zero is read as every string handed over having been freed.
 */
#include "narv/sys/win32/ie/Document.h"

#include "FakeBrowser.h"
#include "FakeDocument.h"
#include "support/ComScope.h"
#include "support/MallocSpy.h"

#include <functional>
#include <gtest/gtest.h>

using namespace narv::sys::win32::ie;
using support::MallocSpy;

namespace {

// A browser showing a document with both document interfaces, a body and
// one element with the id "main".
class DocumentTest : public support::ComScope {
protected:
    // Only pointers to the members below are stored, so the graph lives exactly as long as the
    // fixture.
    DocumentTest() {
        browser.document = &document;
        // Pairing the interface id with document3 is what lets the document answer for
        // IHTMLDocument3. Tests clear this list to take that interface away.
        document.others.push_back({IID_IHTMLDocument3, &document3});
        document.body = &body;
        document3.elements[L"main"] = &element;
    }
    support::FakeBrowser browser;
    support::FakeDocument document;
    support::FakeDocument3 document3;
    support::FakeElement body;
    support::FakeElement element;
};

} // namespace

// A plain TEST without the fixture. Every helper must handle a null interface by giving null or an
// empty string, even when asked to release what it was given.
TEST(DocumentNullTest, ANullInterfaceGivesNullOrEmptyText) {
    EXPECT_EQ(browserDocument(nullptr), nullptr);
    EXPECT_EQ(htmlDocument(nullptr), nullptr);
    EXPECT_EQ(htmlDocument3(nullptr), nullptr);
    EXPECT_EQ(htmlBody(nullptr), nullptr);
    EXPECT_EQ(innerText(nullptr), "");
    EXPECT_EQ(documentTitle(nullptr), "");
    EXPECT_EQ(browserTitle(nullptr), "");
    EXPECT_EQ(elementById(nullptr, "main", true), nullptr);
    EXPECT_EQ(documentElementById(nullptr, "main", true), nullptr);
    EXPECT_EQ(browserElementById(nullptr, "main", true), nullptr);
}

TEST_F(DocumentTest, TheBrowsersDocumentIsReturnedWhateverGetDocumentAnswered) {
    // get_Document still hands out the document along with E_FAIL, and the helper goes by the
    // pointer, not the HRESULT.
    browser.answers["get_Document"] = E_FAIL;
    IDispatch* got = browserDocument(&browser);
    EXPECT_EQ(got, static_cast<IDispatch*>(&document));
    EXPECT_EQ(document.references, 2) << "the caller owns one reference";
    got->Release();
}

TEST_F(DocumentTest, TheHtmlDocumentCarriesOneReferenceAndTheDispatchOneIsGivenBack) {
    IHTMLDocument2* got = htmlDocument(&browser);
    EXPECT_EQ(got, &document);
    // The count is 2 rather than 3 because the IDispatch taken from get_Document was given back
    // after the query for IHTMLDocument2.
    EXPECT_EQ(document.references, 2);
    got->Release();

    IHTMLDocument3* got3 = htmlDocument3(&browser);
    EXPECT_EQ(got3, &document3);
    EXPECT_EQ(document3.references, 2);
    // The document is back to the test's one, since htmlDocument3 released the document it took on
    // the way.
    EXPECT_EQ(document.references, 1);
    got3->Release();
}

TEST_F(DocumentTest, ADocumentWithoutTheInterfaceGivesNullAndIsGivenBack) {
    document.others.clear();
    EXPECT_EQ(htmlDocument3(&browser), nullptr);
    // The document taken from the browser was still released when the query for IHTMLDocument3
    // failed.
    EXPECT_EQ(document.references, 1);
    // With no document at all, get_Document gives null, and htmlDocument must return null too.
    browser.document = nullptr;
    EXPECT_EQ(htmlDocument(&browser), nullptr);
}

TEST_F(DocumentTest, TheBodyIsTheDocumentsBodyWithOneReference) {
    IHTMLElement* got = htmlBody(&document);
    EXPECT_EQ(got, &body);
    // The reference added by get_body now belongs to the caller.
    EXPECT_EQ(body.references, 2);
    got->Release();
    // get_body still answers S_OK for a missing body, so the null here comes from the pointer
    // alone.
    document.body = nullptr;
    EXPECT_EQ(htmlBody(&document), nullptr);
}

namespace {

// text is what the element's get_innerText gives; expected is the UTF-8 string that innerText must
// return.
struct TextCase {
    const char* name;
    const wchar_t* text;
    std::string expected;
};

void PrintTo(const TextCase& row, std::ostream* out) {
    *out << row.name;
}

class InnerTextTest : public DocumentTest, public ::testing::WithParamInterface<TextCase> {};

} // namespace

TEST_P(InnerTextTest, TheTextComesWholeAndItsStringIsFreedOnce) {
    body.text = GetParam().text;
    EXPECT_EQ(innerText(&body), GetParam().expected);
    // innerText must read the text with a single call.
    EXPECT_EQ(body.textCalls, 1);
    EXPECT_EQ(MallocSpy::held(), 0) << "the string the element gave is freed";
}

// A null BSTR and an empty one both give an empty string. The last row shows the conversion
// writing é as two bytes and the euro sign as three, as UTF-8 does.
INSTANTIATE_TEST_SUITE_P(
    Rows, InnerTextTest,
    ::testing::Values(TextCase{"NullText", nullptr, ""}, TextCase{"EmptyText", L"", ""},
                      TextCase{"PlainText", L"Hello, page", "Hello, page"},
                      TextCase{"TextBeyondAscii", L"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC"}),
    [](const ::testing::TestParamInfo<TextCase>& row) { return std::string(row.param.name); });

namespace {

// answer is what the document's get_title returns; title is the string it hands over whatever that
// answer is.
struct TitleCase {
    const char* name;
    HRESULT answer;
    const wchar_t* title;
    std::string expected;
};

void PrintTo(const TitleCase& row, std::ostream* out) {
    *out << row.name;
}

class TitleTest : public DocumentTest, public ::testing::WithParamInterface<TitleCase> {};

} // namespace

// documentTitle reads the document directly while browserTitle goes through the browser's
// document, so get_title runs twice and both results must agree. Only S_OK counts: the S_FALSE row
// still hands over a string, which must be freed and still yields an empty title.
TEST_P(TitleTest, TheTitleCountsOnlyForSOkAndItsStringIsFreed) {
    document.titleAnswer = GetParam().answer;
    document.title = GetParam().title;
    EXPECT_EQ(documentTitle(&document), GetParam().expected);
    EXPECT_EQ(MallocSpy::held(), 0);
    EXPECT_EQ(browserTitle(&browser), GetParam().expected);
    EXPECT_EQ(MallocSpy::held(), 0);
    EXPECT_EQ(document.references, 1) << "browserTitle gave back the document it took";
    EXPECT_EQ(document.titleCalls, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TitleTest,
    ::testing::Values(TitleCase{"ATitleWithSOk", S_OK, L"Start page", "Start page"},
                      TitleCase{"NoTitle", S_OK, nullptr, ""},
                      TitleCase{"ATitleWithSFalseIsEmptyAndFreed", S_FALSE, L"Not this", ""},
                      TitleCase{"AFailure", E_FAIL, nullptr, ""}),
    [](const ::testing::TestParamInfo<TitleCase>& row) { return std::string(row.param.name); });

namespace {

// A search by id, and the references left afterwards on the browser, the
// document and its IHTMLDocument3 (each starts with the test's one).
struct ByIdCase {
    const char* name;
    // Calls one of the three search helpers on the fixture's doubles. Generic lambdas let each row
    // pick the helper and the starting interface it needs.
    std::function<IHTMLElement*(support::FakeBrowser&, support::FakeDocument&, support::FakeDocument3&)> find;
    // When false, the test clears the document's others list, so the document no longer answers
    // for IHTMLDocument3.
    bool hasDocument3;
    // Whether the search should give the fixture's element.
    bool found;
    // Expected counts after the call: 1 means the helper gave back anything it took, and 0 means
    // it released the caller's reference as asked.
    LONG browserReferences;
    LONG documentReferences;
    LONG document3References;
};

void PrintTo(const ByIdCase& row, std::ostream* out) {
    *out << row.name;
}

class ByIdTest : public DocumentTest, public ::testing::WithParamInterface<ByIdCase> {};

} // namespace

// A third argument of true makes the helper give up the reference to the interface it was passed,
// found or not. Anything it takes on the way, such as the document a browser gives, is released
// either way.
TEST_P(ByIdTest, TheElementIsFoundAndOnlyHandedOverReferencesAreGivenUp) {
    const ByIdCase& row = GetParam();
    if (!row.hasDocument3) {
        document.others.clear();
    }
    IHTMLElement* got = row.find(browser, document, document3);
    EXPECT_EQ(got, row.found ? &element : nullptr);
    // A found element carries one reference for the caller on top of the fixture's one.
    EXPECT_EQ(element.references, row.found ? 2 : 1);
    EXPECT_EQ(browser.references, row.browserReferences);
    EXPECT_EQ(document.references, row.documentReferences);
    EXPECT_EQ(document3.references, row.document3References);
    EXPECT_EQ(MallocSpy::held(), 0) << "the id's string is freed";
    // Guarded because the rows that find nothing return null; a found element's added reference is
    // given back here.
    if (got != nullptr) {
        got->Release();
    }
}

// For example, BrowserElementByIdReleasesTheBrowserWhenAsked ends with the browser at 0 and with
// the document and IHTMLDocument3 back at 1, because only the browser was handed over.
INSTANTIATE_TEST_SUITE_P(
    Rows, ByIdTest,
    ::testing::Values(ByIdCase{"ElementByIdKeepsTheDocument",
                               [](auto&, auto&, auto& d3) { return elementById(&d3, "main", false); }, true,
                               true, 1, 1, 1},
                      ByIdCase{"ElementByIdReleasesTheDocumentWhenAsked",
                               [](auto&, auto&, auto& d3) { return elementById(&d3, "main", true); }, true,
                               true, 1, 1, 0},
                      ByIdCase{"ElementByIdReleasesTheDocumentWhenAskedAlsoWithoutAnElement",
                               [](auto&, auto&, auto& d3) { return elementById(&d3, "other", true); }, true,
                               false, 1, 1, 0},
                      ByIdCase{"DocumentElementByIdKeepsTheDocument",
                               [](auto&, auto& d, auto&) { return documentElementById(&d, "main", false); },
                               true, true, 1, 1, 1},
                      ByIdCase{"DocumentElementByIdReleasesTheDocumentWhenAsked",
                               [](auto&, auto& d, auto&) { return documentElementById(&d, "main", true); },
                               true, true, 1, 0, 1},
                      ByIdCase{"DocumentElementByIdWithoutDocument3GivesNullAndStillReleases",
                               [](auto&, auto& d, auto&) { return documentElementById(&d, "main", true); },
                               false, false, 1, 0, 1},
                      ByIdCase{"BrowserElementByIdKeepsTheBrowser",
                               [](auto& b, auto&, auto&) { return browserElementById(&b, "main", false); },
                               true, true, 1, 1, 1},
                      ByIdCase{"BrowserElementByIdReleasesTheBrowserWhenAsked",
                               [](auto& b, auto&, auto&) { return browserElementById(&b, "main", true); },
                               true, true, 0, 1, 1},
                      ByIdCase{"BrowserElementByIdWithoutDocument3GivesNullAndReleasesWhatItTook",
                               [](auto& b, auto&, auto&) { return browserElementById(&b, "main", true); },
                               false, false, 0, 1, 1}),
    [](const ::testing::TestParamInfo<ByIdCase>& row) { return std::string(row.param.name); });

// An empty id reaches getElementById as a null BSTR, recorded as (null), while a real id arrives
// as it is.
TEST_F(DocumentTest, AnEmptyIdIsAskedForAsANullString) {
    EXPECT_EQ(elementById(&document3, "", false), nullptr);
    EXPECT_EQ(elementById(&document3, "main", false), &element);
    // The found element came with a reference added, which is given back here through the
    // fixture's member.
    element.Release();
    EXPECT_EQ(document3.asked, (std::vector<std::string>{"(null)", "main"}));
}
