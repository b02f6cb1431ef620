/*
 * Reaches from an IWebBrowser2 to its HTML document, title, body and elements by id.
 * browserDocument fetches the document's IDispatch, browserDocumentAs narrows that to a wanted
 * interface, and the title, body and id lookups build on the two. Each reference taken along the
 * way sits in an Owned or OwnedBstr holder, so it is released on every return path. The three id
 * lookups share elementById; the outer two pass it a reference they made themselves, with the
 * release flag set.
 */
#include "narv/sys/win32/ie/Document.h"

#include "narv/sys/win32/com/Bstr.h"
#include "narv/sys/win32/ie/Instance.h"
#include "narv/sys/win32/ie/Owned.h"

#include <exdisp.h>
#include <mshtml.h>

namespace narv::sys::win32::ie {

using com::freeBstr;
using com::fromBstr;
using com::toBstr;

IWebBrowser2* createInternetExplorer(std::uint32_t context) {
    return createInstance<IWebBrowser2>(CLSID_InternetExplorer, context);
}

IDispatch* browserDocument(IWebBrowser2* browser) {
    if (browser == nullptr) {
        return nullptr;
    }
    IDispatch* document = nullptr;
    browser->get_Document(&document);
    return document;
}

namespace {

template <class I>
I* browserDocumentAs(IWebBrowser2* browser) {
    if (browser == nullptr) {
        return nullptr;
    }
    // Released when this returns; queryAs adds its own reference, so the returned interface
    // outlives this one.
    const Owned<IDispatch> document(browserDocument(browser));
    return queryAs<I>(document.get());
}

} // namespace

IHTMLDocument2* htmlDocument(IWebBrowser2* browser) {
    return browserDocumentAs<IHTMLDocument2>(browser);
}

IHTMLDocument3* htmlDocument3(IWebBrowser2* browser) {
    return browserDocumentAs<IHTMLDocument3>(browser);
}

IHTMLElement* htmlBody(IHTMLDocument2* document) {
    if (document == nullptr) {
        return nullptr;
    }
    IHTMLElement* body = nullptr;
    document->get_body(&body);
    return body;
}

std::string innerText(IHTMLElement* element) {
    if (element == nullptr) {
        return {};
    }
    BSTR text = nullptr;
    element->get_innerText(&text);
    return fromBstr(text);
}

std::string documentTitle(IHTMLDocument2* document) {
    if (document == nullptr) {
        return {};
    }
    BSTR title = nullptr;
    if (document->get_title(&title) != S_OK) {
        // A string may have come with S_FALSE: it is ours to free.
        freeBstr(title);
        return {};
    }
    return fromBstr(title);
}

std::string browserTitle(IWebBrowser2* browser) {
    if (browser == nullptr) {
        return {};
    }
    const Owned<IHTMLDocument2> document(htmlDocument(browser));
    return documentTitle(document.get());
}

IHTMLElement* elementById(IHTMLDocument3* document3, const std::string& id, bool releaseDocument3) {
    if (document3 == nullptr) {
        return nullptr;
    }
    // Declared before the BSTR, so the name is freed first and the document is released only after
    // getElementById has returned; when the flag is false the holder is null and releases nothing.
    const Owned<IHTMLDocument3> handedOver(releaseDocument3 ? document3 : nullptr);
    const OwnedBstr name(toBstr(id));
    IHTMLElement* element = nullptr;
    document3->getElementById(name.get(), &element);
    return element;
}

IHTMLElement* documentElementById(IUnknown* document, const std::string& id, bool releaseDocument) {
    const Owned<IUnknown> handedOver(releaseDocument ? document : nullptr);
    // queryAs hands over a new reference, so passing true lets elementById release it; the
    // caller's own reference is handled by handedOver.
    return elementById(queryAs<IHTMLDocument3>(document), id, true);
}

IHTMLElement* browserElementById(IWebBrowser2* browser, const std::string& id, bool releaseBrowser) {
    const Owned<IWebBrowser2> handedOver(releaseBrowser ? browser : nullptr);
    return elementById(htmlDocument3(browser), id, true);
}

} // namespace narv::sys::win32::ie
