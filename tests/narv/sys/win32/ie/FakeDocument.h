// Stand-ins for a page's HTML document (IHTMLDocument2 and IHTMLDocument3)
// and its elements (IHTMLElement). Each answers the few calls that the
// automation code makes with what a test scripts, and records the
// arguments; every other call fails the test.
#pragma once

#include "support/ComDouble.h"

#include <map>
#include <mshtml.h>
#include <string>
#include <vector>

namespace support {

// A BSTR of the text, or null for a null text.
inline BSTR allocate(const wchar_t* text) {
    // Every non-null text gets a fresh allocation per call, which the receiver owns and must free.
    // A null text gives a null BSTR, so a test can tell no text from an empty one.
    return text == nullptr ? nullptr : SysAllocString(text);
}

// Only get_innerText is scripted. The text tests set text and read textCalls, while the by-id
// tests use the element just for its identity and its reference count.
class FakeElement : public DispatchDouble<IHTMLElement> {
public:
    // What get_innerText gives (null gives a null BSTR).
    const wchar_t* text = nullptr;
    // One per get_innerText call; a helper that read the text twice would also take two strings it
    // has to free.
    int textCalls = 0;

    // Answers S_OK for every text, null included, so a missing text can only be told from the
    // pointer.
    HRESULT STDMETHODCALLTYPE get_innerText(BSTR* out) override {
        ++textCalls;
        *out = allocate(text);
        // The string's ownership passes with the out pointer, so innerText has to free it;
        // InnerTextTest checks that through MallocSpy.
        return S_OK;
    }

    // IHTMLElement
    HRESULT STDMETHODCALLTYPE setAttribute(BSTR, VARIANT, LONG) override { return unexpected(__func__); }
    // The rest of IHTMLElement only passes each method's name to unexpected. Among them are
    // put_innerText, get_title and get_document. So in these doubles an element's text is only
    // read, a title can only come from the document, and no path leads back from an element to its
    // document.
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR, LONG, VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE removeAttribute(BSTR, LONG, VARIANT_BOOL*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE put_className(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_className(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_id(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_id(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_tagName(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_parentElement(IHTMLElement**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_style(IHTMLStyle**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onhelp(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onhelp(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onclick(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onclick(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondblclick(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondblclick(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onkeydown(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onkeydown(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onkeyup(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onkeyup(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onkeypress(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onkeypress(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmouseout(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmouseout(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmouseover(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmouseover(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmousemove(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmousemove(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmousedown(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmousedown(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmouseup(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmouseup(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_document(IDispatch**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_title(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_title(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_language(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_language(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onselectstart(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onselectstart(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE scrollIntoView(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE contains(IHTMLElement*, VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_sourceIndex(LONG*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_recordNumber(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_lang(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_lang(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_offsetLeft(LONG*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_offsetTop(LONG*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_offsetWidth(LONG*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_offsetHeight(LONG*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_offsetParent(IHTMLElement**) override { return unexpected(__func__); }
    // Only innerText is scripted; the inner and outer HTML and the outer text go to unexpected
    // like the rest.
    HRESULT STDMETHODCALLTYPE put_innerHTML(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_innerText(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_outerHTML(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_outerHTML(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_outerText(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_outerText(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE insertAdjacentHTML(BSTR, BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE insertAdjacentText(BSTR, BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_parentTextEdit(IHTMLElement**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_isTextEdit(VARIANT_BOOL*) override { return unexpected(__func__); }
    // click goes to unexpected too, so no helper under these doubles can act on an element.
    HRESULT STDMETHODCALLTYPE click() override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_filters(IHTMLFiltersCollection**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondragstart(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondragstart(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE toString(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onbeforeupdate(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onbeforeupdate(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onafterupdate(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onafterupdate(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onerrorupdate(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onerrorupdate(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onrowexit(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onrowexit(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onrowenter(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onrowenter(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondatasetchanged(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondatasetchanged(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondataavailable(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondatasetcomplete(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondatasetcomplete(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onfilterchange(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onfilterchange(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_children(IDispatch**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_all(IDispatch**) override { return unexpected(__func__); }
};

// Scripts the two IHTMLDocument2 reads the helpers make, the body and the title, and counts each.
// The same object also serves as the browser's IDispatch document, and DocumentTest shows both
// interfaces sharing one reference count.
class FakeDocument : public DispatchDouble<IHTMLDocument2> {
public:
    // What get_body gives (with a reference added).
    IHTMLElement* body = nullptr;
    // One per get_body call, whether or not a body is set.
    int bodyCalls = 0;
    // What get_title gives and answers.
    const wchar_t* title = nullptr;
    // Returned as is after the string has been handed over. So a non-null title with S_FALSE or a
    // failure still leaves a string for the caller to free, which TitleTest's S_FALSE row counts
    // on.
    HRESULT titleAnswer = S_OK;
    // One per get_title call, so documentTitle followed by browserTitle gives 2.
    int titleCalls = 0;

    HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** out) override {
        ++bodyCalls;
        *out = body;
        // A reference is added only to a real body, and the caller owns it.
        if (body != nullptr) {
            body->AddRef();
        }
        // S_OK even without a body, so the helper must check the pointer.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_title(BSTR* out) override {
        // The out string is set first, whatever titleAnswer is.
        ++titleCalls;
        *out = allocate(title);
        return titleAnswer;
    }

    // IHTMLDocument
    HRESULT STDMETHODCALLTYPE get_Script(IDispatch**) override { return unexpected(__func__); }
    // IHTMLDocument2
    HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection**) override { return unexpected(__func__); }
    // Every remaining IHTMLDocument2 method only passes its name to unexpected. The element
    // collections, such as get_all, get_images and get_links, are among them, so element lookups
    // in these doubles have to go through IHTMLDocument3.
    HRESULT STDMETHODCALLTYPE get_activeElement(IHTMLElement**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_images(IHTMLElementCollection**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_applets(IHTMLElementCollection**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_links(IHTMLElementCollection**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_forms(IHTMLElementCollection**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_anchors(IHTMLElementCollection**) override { return unexpected(__func__); }
    // Only the read side of the title is scripted; setting it goes to unexpected.
    HRESULT STDMETHODCALLTYPE put_title(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_scripts(IHTMLElementCollection**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_designMode(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_designMode(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_selection(IHTMLSelectionObject**) override { return unexpected(__func__); }
    // get_readyState is not scripted. The only readiness these doubles model is the browser's
    // get_Document answering E_PENDING before readyAt.
    HRESULT STDMETHODCALLTYPE get_readyState(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_frames(IHTMLFramesCollection2**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_embeds(IHTMLElementCollection**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_plugins(IHTMLElementCollection**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_alinkColor(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_alinkColor(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_bgColor(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_bgColor(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_fgColor(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_fgColor(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_linkColor(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_linkColor(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_vlinkColor(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_vlinkColor(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_referrer(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_location(IHTMLLocation**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_lastModified(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_URL(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_URL(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_domain(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_domain(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_cookie(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_cookie(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_expando(VARIANT_BOOL) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_expando(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_charset(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_charset(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_defaultCharset(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_defaultCharset(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_mimeType(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_fileSize(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_fileCreatedDate(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_fileModifiedDate(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_fileUpdatedDate(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_security(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_protocol(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_nameProp(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE write(SAFEARRAY*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE writeln(SAFEARRAY*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE open(BSTR, VARIANT, VARIANT, VARIANT, IDispatch**) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE close() override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE clear() override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE queryCommandSupported(BSTR, VARIANT_BOOL*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE queryCommandEnabled(BSTR, VARIANT_BOOL*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE queryCommandState(BSTR, VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE queryCommandIndeterm(BSTR, VARIANT_BOOL*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE queryCommandText(BSTR, BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE queryCommandValue(BSTR, VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE execCommand(BSTR, VARIANT_BOOL, VARIANT, VARIANT_BOOL*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE execCommandShowHelp(BSTR, VARIANT_BOOL*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE createElement(BSTR, IHTMLElement**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onhelp(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onhelp(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onclick(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onclick(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondblclick(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondblclick(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onkeyup(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onkeyup(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onkeydown(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onkeydown(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onkeypress(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onkeypress(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmouseup(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmouseup(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmousedown(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmousedown(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmousemove(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmousemove(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmouseout(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmouseout(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onmouseover(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onmouseover(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onreadystatechange(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onafterupdate(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onafterupdate(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onrowexit(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onrowexit(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onrowenter(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onrowenter(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondragstart(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondragstart(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onselectstart(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onselectstart(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE elementFromPoint(LONG, LONG, IHTMLElement**) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE get_parentWindow(IHTMLWindow2**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_styleSheets(IHTMLStyleSheetsCollection**) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE put_onbeforeupdate(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onbeforeupdate(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onerrorupdate(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onerrorupdate(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE toString(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE createStyleSheet(BSTR, LONG, IHTMLStyleSheet**) override {
        return unexpected(__func__);
    }
};

// Maps ids to elements for getElementById and records every id asked for. In DocumentTest the
// document reaches it through its others list, and the tests clear that list to take it away.
class FakeDocument3 : public DispatchDouble<IHTMLDocument3> {
public:
    // The elements by id (each handed out with a reference added).
    std::map<std::wstring, IHTMLElement*> elements;
    // The ids asked for, in order; "(null)" for a null BSTR.
    std::vector<std::string> asked;

    HRESULT STDMETHODCALLTYPE getElementById(BSTR id, IHTMLElement** out) override {
        // The id is recorded before the lookup, so misses are recorded too.
        asked.push_back(id == nullptr ? "(null)" : narrow(id));
        *out = nullptr;
        // A null id is looked up as the empty key, so only an element stored under an empty id
        // would answer it.
        const auto found = elements.find(id == nullptr ? L"" : id);
        // A found element goes out with a reference added, which the caller owns.
        if (found != elements.end()) {
            *out = found->second;
            (*out)->AddRef();
        }
        // S_OK whether or not the id is found; a miss shows only as a null element.
        return S_OK;
    }

    // IHTMLDocument3
    HRESULT STDMETHODCALLTYPE releaseCapture() override { return unexpected(__func__); }
    // Every other IHTMLDocument3 method only passes its name to unexpected. getElementsByName,
    // getElementsByTagName and get_documentElement are among them, so an id is the only way to
    // reach an element here.
    HRESULT STDMETHODCALLTYPE recalc(VARIANT_BOOL) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE createTextNode(BSTR, IHTMLDOMNode**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_documentElement(IHTMLElement**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_uniqueID(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE attachEvent(BSTR, IDispatch*, VARIANT_BOOL*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE detachEvent(BSTR, IDispatch*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onrowsdelete(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onrowsdelete(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onrowsinserted(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onrowsinserted(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_oncellchange(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_oncellchange(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondatasetchanged(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondatasetchanged(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondataavailable(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_ondatasetcomplete(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ondatasetcomplete(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onpropertychange(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onpropertychange(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_dir(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_dir(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_oncontextmenu(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_oncontextmenu(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onstop(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onstop(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE createDocumentFragment(IHTMLDocument2**) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE get_parentDocument(IHTMLDocument2**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_enableDownload(VARIANT_BOOL) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_enableDownload(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_baseUrl(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_baseUrl(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_childNodes(IDispatch**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_inheritStyleSheets(VARIANT_BOOL) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_inheritStyleSheets(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_onbeforeeditfocus(VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_onbeforeeditfocus(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE getElementsByName(BSTR, IHTMLElementCollection**) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR, IHTMLElementCollection**) override {
        return unexpected(__func__);
    }
};

} // namespace support
