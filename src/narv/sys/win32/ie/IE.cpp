#include "narv/sys/win32/ie/IE.h"

#include "narv/sys/win32/QuitCode.h"
#include "narv/sys/win32/ie/Document.h"
#include "narv/sys/win32/ie/Owned.h"
#include "narv/sys/win32/ie/VariantBool.h"
#include "narv/sys/win32/ie/WebBrowser.h"

#include <exdisp.h>
#include <mshtml.h>
#include <windows.h>

namespace narv::sys::win32::ie {

namespace {

constexpr std::uint32_t pollMilliseconds = 50;
constexpr std::uint32_t pageTimeoutMs = 5000;

} // namespace

IE::IE() : browser_(createInternetExplorer(localServer)) {
    if (browser_ != nullptr) {
        visible(true);
    }
}

IE::~IE() {
    // IE::quit, not an override: the derived part is gone by now.
    IE::quit();
}

bool IE::navigate(const std::string& address) {
    return ie::navigate(browser_, url.empty() ? address : url);
}

bool IE::visible(bool on) {
    return browser_ != nullptr && browser_->put_Visible(variantBool(on)) == S_OK;
}

bool IE::left(std::int32_t x) {
    return browser_ != nullptr && browser_->put_Left(x) == S_OK;
}

bool IE::top(std::int32_t y) {
    return browser_ != nullptr && browser_->put_Top(y) == S_OK;
}

bool IE::width(std::int32_t pixels) {
    return browser_ != nullptr && browser_->put_Width(pixels) == S_OK;
}

bool IE::height(std::int32_t pixels) {
    return browser_ != nullptr && browser_->put_Height(pixels) == S_OK;
}

bool IE::statusBar(bool on) {
    return browser_ != nullptr && browser_->put_StatusBar(variantBool(on)) == S_OK;
}

bool IE::toolBar(bool on) {
    return browser_ != nullptr && browser_->put_ToolBar(variantBool(on)) == S_OK;
}

bool IE::menuBar(bool on) {
    return browser_ != nullptr && browser_->put_MenuBar(variantBool(on)) == S_OK;
}

bool IE::fullScreen(bool on) {
    return browser_ != nullptr && browser_->put_FullScreen(variantBool(on)) == S_OK;
}

bool IE::silent(bool on) {
    return browser_ != nullptr && browser_->put_Silent(variantBool(on)) == S_OK;
}

std::string IE::pageText() {
    if (browser_ == nullptr || url.empty()) {
        return {};
    }
    navigate(url);
    // Whether the document came in time or not, whatever is there is read.
    waitForDocument(browser_, true, pageTimeoutMs);
    const Owned<IHTMLElement> body(documentBody(browser_));
    return innerText(body.get());
}

void IE::stop() {
    if (browser_ != nullptr) {
        browser_->Stop();
    }
}

void IE::quit() {
    if (browser_ == nullptr) {
        return;
    }
    // Cleared before the calls, so that nothing reaches a released browser.
    const Owned<IWebBrowser2> browser(browser_);
    browser_ = nullptr;
    browser->Quit();
}

IWebBrowser2* IE::webBrowser() const {
    return browser_;
}

DocumentWait waitForDocument(IWebBrowser2* browser, bool release, std::uint32_t timeoutMs,
                             const Pause& pause) {
    DocumentWait result;
    if (browser == nullptr) {
        return result;
    }
    bool quitTaken = false;
    int quitCode = 0;
    Owned<IDispatch> document;
    const std::uint32_t polls = timeoutMs / pollMilliseconds;
    for (std::uint32_t poll = 0; poll < polls; ++poll) {
        // A quit message ends this pause early, not the polling.
        if (!pause(pollMilliseconds, quitCode)) {
            quitTaken = true;
        }
        IDispatch* answer = nullptr;
        const HRESULT hr = browser->get_Document(&answer);
        // A reference that a failed poll wrote is released with the next
        // one or at the end.
        document.reset(answer);
        if (hr == S_OK) {
            result.arrived = true;
            break;
        }
    }
    if (quitTaken) {
        // The wait took the quit off the queue; the program still has to
        // see it to end, with the code it was given.
        PostQuitMessage(quitCode);
    }
    if (result.arrived && !release) {
        result.document = document.release();
    }
    return result;
}

DocumentWait waitForDocument(IWebBrowser2* browser, bool release, std::uint32_t timeoutMs) {
    return waitForDocument(browser, release, timeoutMs, [](std::uint32_t ms, int& quitCode) {
        return narv::sys::win32::pumpFor(ms, quitCode);
    });
}

IHTMLElement* documentBody(IWebBrowser2* browser) {
    if (browser == nullptr) {
        return nullptr;
    }
    const Owned<IHTMLDocument2> document(htmlDocument(browser));
    return htmlBody(document.get());
}

} // namespace narv::sys::win32::ie
