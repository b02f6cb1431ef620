// Tests of code that starts Internet Explorer: a browser double stands in
// for the real one through the class table (see RegisteredClass), for the
// whole test, so no test ever starts the browser.
#pragma once

#include "FakeBrowser.h"
#include "support/ComScope.h"
#include "support/RegisteredClass.h"

#include <exdisp.h>
#include <optional>

namespace support {

class BrowserClass : public ComScope {
protected:
    void SetUp() override {
        ComScope::SetUp();
        browserClass.emplace(CLSID_InternetExplorer, CLSCTX_LOCAL_SERVER, &browser, answer);
        // Without the stand-in, creating the class would start the real
        // browser: stop here.
        ASSERT_EQ(browserClass->registration, S_OK);
    }
    void TearDown() override {
        browserClass.reset();
        ComScope::TearDown();
    }

    // What creating the browser answers; a failure stands for a machine
    // where Internet Explorer cannot start. Set before SetUp.
    HRESULT answer = S_OK;
    FakeBrowser browser;
    std::optional<RegisteredClass> browserClass;
};

} // namespace support
