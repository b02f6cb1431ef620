// A stand-in for the browser's IWebBrowser2: it records the calls that the
// automation code makes (in order, with their arguments), answers with the
// HRESULTs a test scripts, and hands out the document a test gives it.
// Nothing here starts a browser.
#pragma once

#include "support/ComDouble.h"

#include <exdisp.h>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace support {

// The methods the automation code uses record themselves in calls and take their answer from
// answers. get_Document, Navigate and Navigate2 keep richer records. Every other IWebBrowser2
// method declared here only hands its own name to unexpected.
class FakeBrowser : public DispatchDouble<IWebBrowser2> {
public:
    // "put_Visible(-1)", "Navigate(http://a/)", "Quit()"...
    std::vector<std::string> calls;
    // What each method answers, by name; S_OK when not given.
    std::map<std::string, HRESULT> answers;

    // get_Document answers S_OK from its readyAt-th call on and gives
    // document (with a reference added). Earlier calls answer E_PENDING and
    // give pendingDocument (null unless a test sets it).
    IDispatch* document = nullptr;
    // Given out, with a reference added when non-null, by the calls before readyAt, together with
    // E_PENDING.
    IDispatch* pendingDocument = nullptr;
    // The call number from which get_Document is ready; the default of 1 makes the first call
    // ready. With 3, calls 1 and 2 answer E_PENDING and call 3 gives document.
    int readyAt = 1;
    // Counts every get_Document call, ready or not. get_Document itself is never added to calls.
    int documentCalls = 0;

    // What Navigate received, for each call.
    struct Navigation {
        // Whether the url BSTR was null.
        bool nullUrl = false;
        // The four optional VARIANT pointers exactly as passed, in the order flags, frame, body,
        // headers.
        VARIANT* places[4] = {};
        // The vt of each of those VARIANTs, with VARTYPE(0xFFFF) marking a null pointer.
        VARTYPE types[4] = {};
    };
    // One entry per Navigate call, in the same order as its entries in calls.
    std::vector<Navigation> navigations;

    // What Navigate2 received, for each call.
    struct Navigation2 {
        // The vt of url, flags, frame, body and headers, in that order. Navigate2 reads each of
        // the five without a null check, so every call must pass all five.
        VARTYPE types[5] = {};
        // Filled only for a VT_BSTR url; otherwise it stays empty and calls gets Navigate2().
        std::string url;
        // Taken only from a VT_I4 flags; any other type leaves 0.
        LONG flags = 0;
        // True only for a VT_BSTR holding a null string, so a VT_EMPTY frame or headers reads
        // false.
        bool nullFrame = false;
        bool nullHeaders = false;
        // The element type of a body SAFEARRAY; it stays VT_EMPTY when the body carries no array.
        VARTYPE bodyElement = VT_EMPTY;
        // The array's bytes, copied only when the element type is VT_UI1.
        std::vector<unsigned char> body;
    };
    std::vector<Navigation2> navigations2;

    // Each setter records its value as a number, so VARIANT_TRUE shows as -1 and VARIANT_FALSE as
    // 0.
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_Left(LONG value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_Top(LONG value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_Width(LONG value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_Height(LONG value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL value) override { return record(__func__, value); }
    // put_ToolBar takes an int rather than a VARIANT_BOOL, yet records its value the same way.
    HRESULT STDMETHODCALLTYPE put_ToolBar(int value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL value) override { return record(__func__, value); }
    HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL value) override { return record(__func__, value); }
    // An empty argument records the bare call, such as Stop().
    HRESULT STDMETHODCALLTYPE Stop() override { return record(__func__, ""); }
    HRESULT STDMETHODCALLTYPE Quit() override { return record(__func__, ""); }

    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** out) override {
        ++documentCalls;
        // documentCalls is counted before the comparison, so the readyAt-th call is the first
        // ready one.
        const bool ready = documentCalls >= readyAt;
        *out = ready ? document : pendingDocument;
        // The pointer and its added reference go out even with a failing answer, so the caller
        // must release what it receives whatever the HRESULT.
        if (*out != nullptr) {
            (*out)->AddRef();
        }
        // Only a ready call looks up answers; a pending one gives E_PENDING whatever answers
        // holds.
        return ready ? answer(__func__) : E_PENDING;
    }

    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* frame, VARIANT* body,
                                       VARIANT* headers) override {
        Navigation navigation;
        navigation.nullUrl = url == nullptr;
        // Gathered into an array so that the loop below can fill places and types alike.
        VARIANT* places[4] = {flags, frame, body, headers};
        for (int i = 0; i < 4; ++i) {
            navigation.places[i] = places[i];
            navigation.types[i] = places[i] == nullptr ? VARTYPE(0xFFFF) : places[i]->vt;
        }
        navigations.push_back(navigation);
        return record(__func__, narrow(url));
    }

    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* body,
                                        VARIANT* headers) override {
        Navigation2 navigation;
        VARIANT* places[5] = {url, flags, frame, body, headers};
        for (int i = 0; i < 5; ++i) {
            navigation.types[i] = places[i]->vt;
        }
        if (url->vt == VT_BSTR) {
            navigation.url = narrow(url->bstrVal);
        }
        if (flags->vt == VT_I4) {
            navigation.flags = flags->lVal;
        }
        navigation.nullFrame = frame->vt == VT_BSTR && frame->bstrVal == nullptr;
        navigation.nullHeaders = headers->vt == VT_BSTR && headers->bstrVal == nullptr;
        // The VT_ARRAY bit marks an array of any element type; the element type itself is checked
        // next.
        if ((body->vt & VT_ARRAY) != 0 && body->parray != nullptr) {
            SafeArrayGetVartype(body->parray, &navigation.bodyElement);
            // Starts at -1 so the loop below copies nothing unless SafeArrayGetUBound writes a
            // bound.
            LONG upper = -1;
            SafeArrayGetUBound(body->parray, 1, &upper);
            // Reads the first dimension from index 0 up to the upper bound, so an upper bound of 2
            // copies three bytes. Any other element type stops the loop before the first byte.
            for (LONG i = 0; navigation.bodyElement == VT_UI1 && i <= upper; ++i) {
                unsigned char byte = 0;
                SafeArrayGetElement(body->parray, &i, &byte);
                navigation.body.push_back(byte);
            }
        }
        navigations2.push_back(navigation);
        // Recorded with the url as read above, so a url of another type records Navigate2().
        return record(__func__, navigation.url);
    }

    // IWebBrowser
    HRESULT STDMETHODCALLTYPE GoBack() override { return unexpected(__func__); }
    // From here on, each method only passes its own name, taken from __func__, to unexpected; none
    // of them adds to calls.
    HRESULT STDMETHODCALLTYPE GoForward() override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GoHome() override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GoSearch() override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE Refresh() override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE Refresh2(VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Parent(IDispatch**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Container(IDispatch**) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Type(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Left(LONG*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Top(LONG*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Width(LONG*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Height(LONG*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_LocationName(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL*) override { return unexpected(__func__); }
    // IWebBrowserApp
    HRESULT STDMETHODCALLTYPE ClientToWindow(int*, int*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE PutProperty(BSTR, VARIANT) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GetProperty(BSTR, VARIANT*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_StatusText(BSTR*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_StatusText(BSTR) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_ToolBar(int*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL*) override { return unexpected(__func__); }
    // IWebBrowser2
    HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID, OLECMDF*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Offline(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_Offline(VARIANT_BOOL) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_RegisterAsBrowser(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_RegisterAsBrowser(VARIANT_BOOL) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_RegisterAsDropTarget(VARIANT_BOOL*) override {
        return unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_TheaterMode(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE put_TheaterMode(VARIANT_BOOL) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_AddressBar(VARIANT_BOOL*) override { return unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE get_Resizable(VARIANT_BOOL*) override { return unexpected(__func__); }

private:
    // Looks up a method's scripted HRESULT by its bare name, such as put_Top; a method with no
    // entry answers S_OK.
    HRESULT answer(const std::string& method) const {
        const auto found = answers.find(method);
        return found == answers.end() ? S_OK : found->second;
    }
    // Turns a call into one string: numbers go through std::to_string and anything else through
    // std::string. So put_Top with 5 gives put_Top(5), and Stop gives Stop(). The call is recorded
    // before its answer is looked up, so even a refused call appears in calls.
    template <class Argument> HRESULT record(const char* method, const Argument& argument) {
        if constexpr (std::is_arithmetic_v<Argument>) {
            calls.push_back(std::string(method) + "(" + std::to_string(argument) + ")");
        } else {
            calls.push_back(std::string(method) + "(" + std::string(argument) + ")");
        }
        return answer(method);
    }
};

} // namespace support
