/*
 * Checks createIE against the browser double registered for the Internet Explorer class. With no
 * browser passed in, createIE must create one through that class, run the window set-up, apply
 * each option in order, and return the browser with a reference the caller owns. Each expectation
 * compares the double's recorded call list with the set-up followed by the calls an option list
 * should produce. The rows show that a name in another case, an unknown or empty name, or a value
 * of the wrong kind ends the list, while a call the browser refuses does not. A browser passed in
 * is set up without creating a new one, and a class that cannot be created gives null.
 */
#include "narv/sys/win32/ie/CreateIE.h"

#include "BrowserClass.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using narv::sys::win32::ie::createIE;
using narv::sys::win32::ie::IEOption;

namespace {

using Calls = std::vector<std::string>;

// The window's set-up, made before any option.
const Calls setUp = {"put_Resizable(-1)", "put_AddressBar(-1)", "put_ToolBar(-1)",
                     "put_MenuBar(0)",    "put_StatusBar(-1)",  "put_Visible(-1)"};

// Builds the whole expected record: the six set-up calls, then more. For example,
// after({"put_Top(3)"}) gives seven entries ending in put_Top(3), and after({}) gives the set-up
// alone.
Calls after(const Calls& more) {
    Calls calls = setUp;
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// One row of the option table. name becomes the test's name through the instantiation's lambda, so
// it must stay a valid gtest name. options go to createIE as given, and calls holds only the part
// expected after the set-up.
struct OptionCase {
    const char* name;
    std::vector<IEOption> options;
    Calls calls; // after the set-up
};

// gtest finds this through argument-dependent lookup, since it sits in the same unnamed namespace
// as OptionCase. It prints just the row's name in failure messages instead of the struct's raw
// bytes.
void PrintTo(const OptionCase& row, std::ostream* out) {
    *out << row.name;
}

// Every row runs with the browser double registered, since BrowserClass's SetUp asserts the
// registration.
class CreateIEOptionTest : public support::BrowserClass, public ::testing::WithParamInterface<OptionCase> {};

} // namespace

TEST_P(CreateIEOptionTest, TheOptionsAreAppliedInOrderAfterTheSetUp) {
    const OptionCase& row = GetParam();
    // A null first argument makes createIE create the browser through the registered class, so
    // what it hands back should be the fixture's browser.
    IWebBrowser2* got = createIE(nullptr, row.options);
    EXPECT_EQ(got, &browser);
    EXPECT_EQ(browser.calls, after(row.calls));
    // Guarded so that a row where createIE gave null does not dereference it. Release gives back
    // the reference createIE handed over.
    if (got != nullptr) {
        got->Release();
    }
}

// Booleans appear in the records as -1 and 0 because VARIANT_BOOL is a short printed as a number.
// Options run strictly in the order given. The first bad option stops everything after it while
// everything before it stays applied, e.g. Top 1, visible, Left 2 records only put_Top(1).
INSTANTIATE_TEST_SUITE_P(
    Rows, CreateIEOptionTest,
    ::testing::Values(
        OptionCase{"NoOptionsGiveTheSetUpAlone", {}, {}},
        OptionCase{"EachOfTheThirteenNames",
                   {{"Top", 1},
                    {"Left", 2},
                    {"Width", 3},
                    {"Height", 4},
                    {"Silent", true},
                    {"MenuBar", true},
                    {"ToolBar", false},
                    {"Visible", false},
                    {"Navigate", "http://127.0.0.1/a"},
                    {"Resizable", false},
                    {"StatusBar", false},
                    {"AddressBar", false},
                    {"FullScreen", true}},
                   {"put_Top(1)", "put_Left(2)", "put_Width(3)", "put_Height(4)", "put_Silent(-1)",
                    "put_MenuBar(-1)", "put_ToolBar(0)", "put_Visible(0)", "Navigate(http://127.0.0.1/a)",
                    "put_Resizable(0)", "put_StatusBar(0)", "put_AddressBar(0)", "put_FullScreen(-1)"}},
        OptionCase{"ANameGivenTwiceIsAppliedTwice", {{"Top", 1}, {"Top", 5}}, {"put_Top(1)", "put_Top(5)"}},
        OptionCase{"SeveralNavigationsInOrder",
                   {{"Navigate", "http://127.0.0.1/1"}, {"Navigate", "http://127.0.0.1/2"}},
                   {"Navigate(http://127.0.0.1/1)", "Navigate(http://127.0.0.1/2)"}},
        OptionCase{
            "ANameInAnotherCaseEndsTheList", {{"Top", 1}, {"visible", false}, {"Left", 2}}, {"put_Top(1)"}},
        OptionCase{"AnUnknownNameEndsTheList", {{"Title", 1}, {"Left", 2}}, {}},
        OptionCase{"AnEmptyNameEndsTheList", {{"Width", 9}, {"", 1}, {"Left", 2}}, {"put_Width(9)"}},
        OptionCase{"AValueOfTheWrongKindEndsTheList",
                   {{"Height", 7}, {"Top", true}, {"Left", 2}},
                   {"put_Height(7)"}}),
    [](const ::testing::TestParamInfo<OptionCase>& row) { return std::string(row.param.name); });

namespace {

using CreateIETest = support::BrowserClass;

} // namespace

TEST_F(CreateIETest, ANewInstanceBelongsToTheCaller) {
    IWebBrowser2* got = createIE(nullptr, {});
    ASSERT_EQ(got, &browser);
    // The class was asked for exactly once. The count of 2 is the fixture's own reference plus the
    // one the caller now owns.
    EXPECT_EQ(browserClass->asked.size(), 1u);
    EXPECT_EQ(browser.references, 2);
    got->Release();
}

TEST_F(CreateIETest, ABrowserPassedInIsSetUpAndReturnedWithoutANewInstance) {
    support::FakeBrowser passed;
    // Top 3 shows that options still run after the set-up on a browser passed in.
    EXPECT_EQ(createIE(&passed, {{"Top", 3}}), &passed);
    // No class creation happens when a browser is given.
    EXPECT_TRUE(browserClass->asked.empty());
    EXPECT_EQ(passed.calls, after({"put_Top(3)"}));
    EXPECT_EQ(passed.references, 1) << "no reference is added";
}

TEST_F(CreateIETest, ARefusedCallDoesNotStopTheOthers) {
    // Refused answers are keyed by the bare method name, as record reports it. A failing HRESULT
    // is not treated like a bad option, so the later Left still runs.
    browser.answers["put_Top"] = E_FAIL;
    browser.answers["Navigate"] = E_FAIL;
    IWebBrowser2* got = createIE(nullptr, {{"Top", 1}, {"Navigate", "http://127.0.0.1/"}, {"Left", 2}});
    EXPECT_EQ(browser.calls, after({"put_Top(1)", "Navigate(http://127.0.0.1/)", "put_Left(2)"}));
    // Released without a null check, because creation is not scripted to fail here.
    got->Release();
}

namespace {

class CreateIEUnavailableTest : public support::BrowserClass {
protected:
    // gtest runs the constructor before SetUp, which is where BrowserClass registers the class
    // with answer. So REGDB_E_CLASSNOTREG is in place when createIE asks for the class.
    CreateIEUnavailableTest() { answer = REGDB_E_CLASSNOTREG; }
};

} // namespace

TEST_F(CreateIEUnavailableTest, NoBrowserGivesNullAndNothingEscapes) {
    // Starts non-null so that the null expectation proves createIE returned null rather than the
    // variable being left untouched.
    IWebBrowser2* got = reinterpret_cast<IWebBrowser2*>(1);
    EXPECT_NO_THROW(got = createIE(nullptr, {{"Top", 1}}));
    EXPECT_EQ(got, nullptr);
    // With no browser there is nothing to set up, so not even the set-up calls reach the double.
    EXPECT_TRUE(browser.calls.empty());
}
