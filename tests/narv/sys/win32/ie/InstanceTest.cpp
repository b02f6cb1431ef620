/*
 * Checks the COM helpers createInstance, createInternetExplorer and queryAs against fake objects
 * registered under a class identity. RegisteredClass records each interface identity it is asked
 * for, so each test can prove a helper asked for the expected interface exactly once. Each helper
 * must turn a failed creation or query into null. Reference counts show that a returned pointer
 * carries exactly one added reference, which the test then releases.
 */
#include "narv/sys/win32/ie/Instance.h"

#include "FakeBrowser.h"
#include "FakeDocument.h"
#include "narv/sys/win32/ie/Document.h"
#include "support/ComScope.h"
#include "support/RegisteredClass.h"

#include <gtest/gtest.h>

using namespace narv::sys::win32::ie;

namespace {

// The platform's published identities, written out here so that a wrong
// declaration would show.
constexpr GUID internetExplorerClass = {0x0002DF01, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID webBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
constexpr GUID htmlDocument2Id = {
    0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
constexpr GUID htmlDocument3Id = {
    0x3050F485, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
// A class of this test's own, known to nobody else.
constexpr GUID testClass = {0x6A1B7E30, 0x5D2C, 0x4F11, {0x9A, 0x27, 0x3C, 0x41, 0x88, 0x0D, 0x52, 0xE4}};

using InstanceTest = support::ComScope;

} // namespace

TEST_F(InstanceTest, AnObjectIsCreatedForTheWantedInterface) {
    support::FakeDocument object;
    // The fake itself is registered as what creating testClass in-process yields.
    support::RegisteredClass registered(testClass, CLSCTX_INPROC_SERVER, &object);
    ASSERT_EQ(registered.registration, S_OK);
    // createInstance asks the class for IHTMLDocument2 in the given context, and the result must
    // be the registered fake unchanged.
    IHTMLDocument2* got = createInstance<IHTMLDocument2>(testClass, CLSCTX_INPROC_SERVER);
    EXPECT_EQ(got, &object);
    ASSERT_EQ(registered.asked.size(), 1u);
    EXPECT_TRUE(registered.asked[0] == htmlDocument2Id);
    // Two references: the fake's own plus the one the returned pointer carries, released below.
    EXPECT_EQ(object.references, 2);
    if (got != nullptr) {
        got->Release();
    }
}

TEST_F(InstanceTest, AClassThatCannotBeCreatedGivesNull) {
    // Before any registration the class is unknown, so creation gives null.
    EXPECT_EQ(createInstance<IHTMLDocument2>(testClass, CLSCTX_INPROC_SERVER), nullptr);
    // A registration that answers E_OUTOFMEMORY must also give null rather than a failure code.
    support::RegisteredClass refusing(testClass, CLSCTX_INPROC_SERVER, nullptr, E_OUTOFMEMORY);
    ASSERT_EQ(refusing.registration, S_OK);
    EXPECT_EQ(createInstance<IHTMLDocument2>(testClass, CLSCTX_INPROC_SERVER), nullptr);
}

TEST_F(InstanceTest, InternetExplorerIsAskedForItsBrowserInterfaceInTheGivenContext) {
    support::FakeBrowser browser;
    support::RegisteredClass registered(internetExplorerClass, CLSCTX_LOCAL_SERVER, &browser);
    ASSERT_EQ(registered.registration, S_OK);
    // localServer must map to the local-server context, or creation would miss the
    // CLSCTX_LOCAL_SERVER registration.
    IWebBrowser2* got = createInternetExplorer(localServer);
    EXPECT_EQ(got, &browser);
    ASSERT_EQ(registered.asked.size(), 1u);
    EXPECT_TRUE(registered.asked[0] == webBrowser2);
    if (got != nullptr) {
        got->Release();
    }
    // After the release only the fake's own reference remains, and creation alone made no calls on
    // the browser.
    EXPECT_EQ(browser.references, 1);
    EXPECT_TRUE(browser.calls.empty());
}

TEST_F(InstanceTest, InternetExplorerThatCannotStartGivesNull) {
    support::RegisteredClass refusing(internetExplorerClass, CLSCTX_LOCAL_SERVER, nullptr,
                                      CO_E_SERVER_EXEC_FAILURE);
    ASSERT_EQ(refusing.registration, S_OK);
    EXPECT_EQ(createInternetExplorer(localServer), nullptr);
}

TEST_F(InstanceTest, QueryAsAddsOneReferenceOnlyWhenTheObjectAnswers) {
    support::FakeDocument document;
    support::FakeDocument3 document3;
    // With no matching entry in others the query fails, and the caller's count stays unchanged.
    EXPECT_EQ(queryAs<IHTMLDocument3>(&document), nullptr);
    EXPECT_EQ(document.references, 1);

    // Each entry in others maps an interface identity to the object QueryInterface hands out for
    // it.
    document.others.push_back({htmlDocument3Id, &document3});
    IHTMLDocument3* got = queryAs<IHTMLDocument3>(&document);
    EXPECT_EQ(got, &document3);
    EXPECT_EQ(document3.references, 2);
    EXPECT_EQ(document.references, 1) << "the caller's reference is untouched";
    got->Release();
}

TEST_F(InstanceTest, QueryAsOfNullGivesNull) {
    EXPECT_EQ(queryAs<IHTMLDocument2>(nullptr), nullptr);
}
