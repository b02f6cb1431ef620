#include "markdown/Util.h"

#include "markdown/config/Config.h"
#include "markdown/window/MainWindow.h"
#include "narv/sys/InternetShortcut.h"
#include "narv/sys/Process.h"
#include "narv/sys/SpecialPath.h"

#include <QString>
#include <algorithm>
#include <limits>
#include <spdlog/logger.h>

namespace markdown {

bool report(const std::string& text, bool isInfo, std::uint32_t milliseconds) {
    window::MainWindow* mainWindow = window::MainWindow::instance();
    // The text is logged as it is: never a format string.
    const spdlog::string_view_t message(text);
    if (isInfo) {
        if (mainWindow != nullptr) {
            mainWindow->setErrorMessage(QString());
            mainWindow->setMessage(QString::fromStdString(text));
        }
        config::logger().log(spdlog::level::info, message);
        waitPumping(milliseconds);
        return true;
    }
    if (mainWindow != nullptr) {
        mainWindow->setErrorMessage(QString::fromStdString(text));
    }
    config::logger().log(spdlog::level::err, message);
    // Twice as long, without wrapping round for very long waits.
    const auto doubled =
        std::min<std::uint64_t>(std::uint64_t{milliseconds} * 2, std::numeric_limits<std::uint32_t>::max());
    waitPumping(static_cast<std::uint32_t>(doubled));
    return false;
}

void waitPumping(std::uint32_t milliseconds) {
    window::MainWindow* mainWindow = window::MainWindow::instance();
    narv::sys::sleepPumping(mainWindow != nullptr ? mainWindow->parentShell() : nullptr, milliseconds);
}

void writeShortcuts() {
    const std::string folder = narv::sys::programFolder();
    narv::sys::InternetShortcut::create(config::homeUrl())->save(folder + "Pellora_Home", false);
    narv::sys::InternetShortcut::create(config::howToUrl())->save(folder + "How_to_Pellora", false);
}

} // namespace markdown
