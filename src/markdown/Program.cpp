#include "markdown/Program.h"

#include "markdown/PelloraApplication.h"
#include "markdown/Util.h"
#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "markdown/page/PageRegistry.h"
#include "markdown/window/AfterFirstFrame.h"
#include "markdown/window/MainWindow.h"
#include "markdown/window/Report.h"
#include "markdown/window/TrayWindow.h"
#include "narv/core/Exception.h"
#include "narv/sys/Com.h"
#include "narv/sys/RegistryModule.h"
#include "narv/sys/linux/DisplayCheck.h"
#include "narv/sys/linux/EndSignals.h"
#include "prefs/PreferenceManager.h"
#include "prefs/PreferenceNode.h"
#include "vorn/text/markdown/EngineProcess.h"

#include <QWidget>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>

namespace markdown {

namespace {

void printEscaped(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        narv::core::printUncaught(e);
    } catch (...) {
        std::cout << "Unknown exception" << std::endl;
    }
}

} // namespace

void addPageNodes(prefs::PreferenceManager& manager) {
    struct Node {
        const char* id;
        const char* icon;
        const char* pageClass;
    };
    static constexpr Node nodes[] = {
        {"Markdown", "news16.png", "markdown.page.MarkdownPage.MarkdownPage"},
        {"Study", "apply16.png", "markdown.page.StudyPage.StudyPage"},
        {"About", "about16.png", "markdown.page.AboutPage.AboutPage"},
        {"Products", "goDown16.png", "markdown.page.ProductsPage.ProductsPage"},
    };
    page::registerPages();
    auto& images = config::ImageManager::instance();
    for (const Node& node : nodes) {
        manager.addToRoot(std::make_unique<prefs::PreferenceNode>(
            node.id, node.id, images.getDescriptor(node.icon).createIcon(), node.pageClass));
    }
}

void run(const std::vector<std::string>& args) {
    if (args.size() > 2) {
        return;
    }
    // Without a display Qt would end the process below, before any exit
    // step: this ends the run as any other failure of the interface does.
    auto display = PelloraApplication::requireDisplay();
    // The arguments are ignored: the toolkit sees the program path alone.
    std::string programPath = args.empty() ? std::string("pellora-markdown") : args.front();
    char* argv[] = {programPath.data(), nullptr};
    int argc = 1;
    PelloraApplication application(argc, argv);
    // Qt holds its own connection now.
    display.reset();
    // Only closing the main window ends the program; hiding it must not.
    application.setQuitOnLastWindowClosed(false);
    // The window keeps answering while the engine converts.
    vorn::text::markdown::setEngineWait(&window::waitForEngine, &window::programEnding);

    prefs::PreferenceManager manager;
    auto hiddenShell = std::make_unique<QWidget>();
    hiddenShell->setObjectName("hiddenTopShell");
    hiddenShell->setWindowIcon(window::MainWindow::windowIcons());
    addPageNodes(manager);

    // A child of the hidden shell, disposed with it.
    auto* mainWindow = new window::MainWindow(hiddenShell.get(), manager);
    mainWindow->setPreferenceStore(&config::config().getStore());
    // The system's request to end the program is an "&Exit".
    const narv::sys::EndSignals endSignals([] { config::config().closeMainWindow(); });
    // The icon asks the desktop bus for a notification area and builds its
    // menu: nothing the window's first frame needs, so that frame does not
    // wait for it.
    std::unique_ptr<window::TrayWindow> tray;
    new window::AfterFirstFrame(mainWindow, [&tray, &hiddenShell] {
        tray = std::make_unique<window::TrayWindow>(hiddenShell.get());
    });

    mainWindow->openAndWait();
    hiddenShell.reset();
}

void tryFinally(const std::function<void()>& body, const std::function<void()>& last) {
    try {
        body();
    } catch (...) {
        // An exception of the last step leaves in place of the body's,
        // which is dropped: only one of them is ever printed.
        last();
        throw;
    }
    last();
}

int pelloraMain(const std::vector<std::string>& args) {
    tryFinally([&args] { run(args); }, writeShortcuts);
    return 0;
}

int runProcess(int argc, char** argv) {
    // From here on a request to end waits for the window's event loop.
    narv::sys::EndSignals::catchAll();
    const std::vector<std::string> args(argv, argv + argc);
    try {
        config::initSettingsModule();
        // The window-switching lookup of other builds has no effect and is
        // left out.
        narv::sys::initRegistryModule();
        narv::sys::initializeCom();
    } catch (...) {
        // No module end runs: the settings file is not saved.
        printEscaped(std::current_exception());
        return 1;
    }

    int exitCode = 1;
    try {
        exitCode = pelloraMain(args);
    } catch (...) {
        printEscaped(std::current_exception());
        exitCode = 1;
    }

    narv::sys::uninitializeCom();
    // Settings that could not be saved are lost: not a success.
    if (!config::closeSettingsModule() && exitCode == 0) {
        exitCode = 1;
    }
    return exitCode;
}

} // namespace markdown
