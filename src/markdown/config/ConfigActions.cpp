// The actions of the settings store that take the user out of the program:
// web pages, the syntax documents, and closing the main window.
#include "markdown/config/Config.h"
#include "markdown/window/MainWindow.h"
#include "markdown/window/Report.h"
#include "narv/sys/Shell.h"

#include <filesystem>
#include <system_error>

namespace markdown::config {

namespace {

// A file or a folder; a path that cannot be examined counts as missing.
bool existsAt(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

// How long the syntax text stays alone before its HTML follows.
constexpr std::uint32_t syntaxPauseMs = 5000;

} // namespace

void Config::closeMainWindow() {
    if (window::MainWindow* mainWindow = window::MainWindow::instance()) {
        mainWindow->closeWindow();
    }
}

void Config::openHome() {
    openUrl(homeUrl());
}

void Config::openHowTo() {
    openUrl(howToUrl());
}

void Config::showSyntax() {
    // Nothing opens once the program is ending, also after the pause.
    if (window::programEnding()) {
        return;
    }
    const std::string text = syntaxTxtPath();
    if (existsAt(text)) {
        narv::sys::shellOpen(text);
    }
    window::waitPumping(syntaxPauseMs);
    if (window::programEnding()) {
        return;
    }
    const std::string html = syntaxHtmlPath();
    if (existsAt(html)) {
        narv::sys::shellOpen(html);
    } else {
        openHowTo();
    }
}

void Config::openUrl(const std::string& url) {
    if (window::programEnding()) {
        return;
    }
    narv::sys::openInBrowser(url);
}

} // namespace markdown::config
