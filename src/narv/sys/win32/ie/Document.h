// Starting the Internet Explorer application object and reaching into the
// HTML document it shows, through the interfaces' own method tables.
//
// A null argument gives a null result (empty text) without any call; a
// failed platform call leaves the result null; nothing is raised here.
// Every returned interface carries one reference that the caller owns;
// every reference taken for the function's own use is released before it
// returns, on every path. The release flags hand the caller's reference
// over: when true, that argument is released once the work is done.
#pragma once

#include <cstdint>
#include <string>

struct IDispatch;
struct IHTMLDocument2;
struct IHTMLDocument3;
struct IHTMLElement;
struct IUnknown;
struct IWebBrowser2;

namespace narv::sys::win32::ie {

// The class context of a browser started as its own process.
constexpr std::uint32_t localServer = 4;

// A new Internet Explorer application object; null when it cannot be made.
IWebBrowser2* createInternetExplorer(std::uint32_t context);

// The browser's document (get_Document), whatever the call answered.
IDispatch* browserDocument(IWebBrowser2* browser);
// The document as IHTMLDocument2 / IHTMLDocument3; null when it is none.
IHTMLDocument2* htmlDocument(IWebBrowser2* browser);
IHTMLDocument3* htmlDocument3(IWebBrowser2* browser);
// The document's body element.
IHTMLElement* htmlBody(IHTMLDocument2* document);

// The element's text without markup.
std::string innerText(IHTMLElement* element);
// The page title; empty unless get_title answered exactly S_OK.
std::string documentTitle(IHTMLDocument2* document);
std::string browserTitle(IWebBrowser2* browser);

// The element with the id; null when there is none. An empty id is asked
// for as a null BSTR.
IHTMLElement* elementById(IHTMLDocument3* document3, const std::string& id, bool releaseDocument3);
// The same for any interface of a document.
IHTMLElement* documentElementById(IUnknown* document, const std::string& id, bool releaseDocument);
// The same for the browser's current document.
IHTMLElement* browserElementById(IWebBrowser2* browser, const std::string& id, bool releaseBrowser);

} // namespace narv::sys::win32::ie
