#include "prefs/PageFactory.h"

#include "prefs/PreferencePage.h"

namespace prefs {

PageFactory& PageFactory::instance() {
    // Function-local so that registrations from other files' static
    // initialisers find it constructed.
    static PageFactory factory;
    return factory;
}

void PageFactory::add(const std::string& className, Creator creator) {
    creators_[className] = std::move(creator);
}

bool PageFactory::contains(const std::string& className) const {
    return creators_.count(className) != 0;
}

std::unique_ptr<PreferencePage> PageFactory::create(const std::string& className) const {
    auto found = creators_.find(className);
    if (found == creators_.end()) {
        return nullptr;
    }
    return found->second();
}

} // namespace prefs
