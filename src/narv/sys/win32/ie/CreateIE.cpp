/*
 * Starts or reuses a web browser and configures it from named options. Fixed defaults are applied
 * first, then each option goes through a table that maps its name to a setter lambda. An unknown
 * name ends the list. So does a value of the wrong kind, because std::get raises and the catch in
 * createIE stops there. The options after that point are never applied, but the browser is still
 * returned.
 */
#include "narv/sys/win32/ie/CreateIE.h"

#include "narv/sys/win32/ie/Document.h"
#include "narv/sys/win32/ie/VariantBool.h"
#include "narv/sys/win32/ie/WebBrowser.h"

#include <array>
#include <exdisp.h>
#include <string_view>

namespace narv::sys::win32::ie {

namespace {

using Apply = void (*)(IWebBrowser2*, const IEOption&);

struct Setter {
    std::string_view name;
    Apply apply;
};

// std::get raises for a value of the wrong kind; createIE's catch ends the
// list there.
std::int32_t integer(const IEOption& option) {
    return std::get<std::int32_t>(option.value);
}

VARIANT_BOOL truth(const IEOption& option) {
    return variantBool(std::get<bool>(option.value));
}

// Names are compared exactly and are case-sensitive; "top" matches no entry.
const std::array<Setter, 13> setters = {{
    {"Top", [](IWebBrowser2* b, const IEOption& o) { b->put_Top(integer(o)); }},
    {"Left", [](IWebBrowser2* b, const IEOption& o) { b->put_Left(integer(o)); }},
    {"Width", [](IWebBrowser2* b, const IEOption& o) { b->put_Width(integer(o)); }},
    {"Height", [](IWebBrowser2* b, const IEOption& o) { b->put_Height(integer(o)); }},
    {"Silent", [](IWebBrowser2* b, const IEOption& o) { b->put_Silent(truth(o)); }},
    {"MenuBar", [](IWebBrowser2* b, const IEOption& o) { b->put_MenuBar(truth(o)); }},
    {"ToolBar", [](IWebBrowser2* b, const IEOption& o) { b->put_ToolBar(truth(o)); }},
    {"Visible", [](IWebBrowser2* b, const IEOption& o) { b->put_Visible(truth(o)); }},
    {"Navigate", [](IWebBrowser2* b, const IEOption& o) { navigate(b, std::get<std::string>(o.value)); }},
    {"Resizable", [](IWebBrowser2* b, const IEOption& o) { b->put_Resizable(truth(o)); }},
    {"StatusBar", [](IWebBrowser2* b, const IEOption& o) { b->put_StatusBar(truth(o)); }},
    {"AddressBar", [](IWebBrowser2* b, const IEOption& o) { b->put_AddressBar(truth(o)); }},
    {"FullScreen", [](IWebBrowser2* b, const IEOption& o) { b->put_FullScreen(truth(o)); }},
}};

// A linear scan over the thirteen entries; the first equal name wins.
const Setter* setterFor(const std::string& name) {
    for (const Setter& setter : setters) {
        if (setter.name == name) {
            return &setter;
        }
    }
    return nullptr;
}

} // namespace

IWebBrowser2* createIE(IWebBrowser2* browser, const std::vector<IEOption>& options) {
    try {
        if (browser == nullptr) {
            // The browser is created only when the caller gives none; a caller's browser is
            // configured and returned as it is.
            browser = createInternetExplorer(localServer);
        }
        if (browser == nullptr) {
            return nullptr; // Internet Explorer could not be started
        }
        // The defaults come before the options so that an option such as MenuBar can override
        // them; the put_ result codes are not checked.
        browser->put_Resizable(VARIANT_TRUE);
        browser->put_AddressBar(VARIANT_TRUE);
        browser->put_ToolBar(VARIANT_TRUE);
        browser->put_MenuBar(VARIANT_FALSE);
        browser->put_StatusBar(VARIANT_TRUE);
        browser->put_Visible(VARIANT_TRUE);
        // Order matters: with Width 800, then Colour, then Height 600, the width is set, "Colour"
        // ends the loop, and the height is never applied.
        for (const IEOption& option : options) {
            const Setter* setter = setterFor(option.name);
            if (setter == nullptr) {
                break;
            }
            setter->apply(browser, option);
        }
    } catch (...) {
        // Failure shows in the result alone.
    }
    // A browser is returned even when a setter raised part-way, so a non-null result does not mean
    // every option was applied.
    return browser;
}

} // namespace narv::sys::win32::ie
