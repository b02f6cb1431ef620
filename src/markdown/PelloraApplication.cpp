#include "markdown/PelloraApplication.h"

#include "narv/core/Exception.h"

#include <exception>
#include <iostream>

namespace markdown {

PelloraApplication::PelloraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
    return false;
}

} // namespace markdown
