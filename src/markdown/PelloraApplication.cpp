/*
 * Wraps QApplication so the program can stop before Qt starts when no display is reachable. It
 * also catches every exception that escapes an event handler inside notify, prints it to standard
 * error and drops it, so the event loop keeps running.
 */
#include "markdown/PelloraApplication.h"

#include "narv/core/Exception.h"
#include "narv/sys/linux/DisplayCheck.h"
#include "narv/sys/linux/QtPlatformPlugins.h"

#include <exception>
#include <iostream>

namespace markdown {

PelloraApplication::PelloraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

std::unique_ptr<narv::sys::DisplayCheck> PelloraApplication::requireDisplay() {
    auto check = std::make_unique<narv::sys::DisplayCheck>(narv::sys::linux::qtPlatformPlugins());
    // missing() holds the name of the display that could not be reached; when it is set, start-up
    // fails with that name.
    if (const auto& missing = check->missing()) {
        throw narv::core::Exception("No display to show the window on: " + *missing +
                                    "; scripts/run.sh starts the program on a virtual display when "
                                    "DISPLAY is not set");
    }
    return check;
}

bool PelloraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const narv::core::Exception& e) {
        std::cerr << "Unhandled event loop exception: " << e.describe() << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "Unhandled event loop exception: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Unhandled event loop exception of unknown type" << std::endl;
    }
    // After a caught exception the event is reported as not handled.
    return false;
}

} // namespace markdown
