// One Internet Explorer application instance driven through IWebBrowser2:
// started and shown at construction, placed, sized and configured by the
// setters, navigated, read and ended. Each setter is one early-bound call
// and is true only when the call answered S_OK.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct IDispatch;
struct IHTMLElement;
struct IWebBrowser2;

namespace narv::sys::win32::ie {

class IE {
public:
    // Starts Internet Explorer as a local server and shows it. Raises
    // nothing: when it cannot be started the object holds no browser.
    IE();
    // Quits the browser, unless that was done already.
    virtual ~IE();
    IE(const IE&) = delete;
    IE& operator=(const IE&) = delete;

    // The page address; when not empty it is the one navigate() goes to,
    // whatever its argument, and the one pageText() loads.
    std::string url;

    virtual bool navigate(const std::string& address);
    virtual bool visible(bool on);
    virtual bool left(std::int32_t x);
    virtual bool top(std::int32_t y);
    virtual bool width(std::int32_t pixels);
    virtual bool height(std::int32_t pixels);
    virtual bool statusBar(bool on);
    virtual bool toolBar(bool on);
    virtual bool menuBar(bool on);
    virtual bool fullScreen(bool on);
    virtual bool silent(bool on);
    // Loads url, waits up to five seconds for its document and returns the
    // body's text without markup; empty without a browser, an address or a
    // body.
    virtual std::string pageText();
    virtual void stop();
    // Ends the browser and gives up the reference. Later calls do nothing.
    virtual void quit();
    // The browser, lent: the caller adds no reference and releases none.
    virtual IWebBrowser2* webBrowser() const;

private:
    IWebBrowser2* browser_ = nullptr;
};

// The outcome of waiting for a browser's document.
struct DocumentWait {
    // A poll's get_Document answered S_OK.
    bool arrived = false;
    // That document, owned by the caller; null when it did not arrive or
    // when the wait was asked to release it.
    IDispatch* document = nullptr;
};

// Waits about 50 ms at a time with the thread's messages flowing, then asks
// for the document, until one comes or timeoutMs / 50 polls are done. A
// quit message taken off the queue meanwhile is posted again at the end,
// with its exit code.
DocumentWait waitForDocument(IWebBrowser2* browser, bool release, std::uint32_t timeoutMs);

// The body element of the browser's current HTML document, owned by the
// caller; null when there is none.
IHTMLElement* documentBody(IWebBrowser2* browser);

// waitForDocument with its 50 ms pause as a parameter (the pause gives
// false when a quit message ended it, with the message's exit code in
// quitCode), so that tests can count the polls.
using Pause = std::function<bool(std::uint32_t milliseconds, int& quitCode)>;
DocumentWait waitForDocument(IWebBrowser2* browser, bool release, std::uint32_t timeoutMs,
                             const Pause& pause);

} // namespace narv::sys::win32::ie
