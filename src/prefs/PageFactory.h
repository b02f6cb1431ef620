// Creates preference pages from their class names. Each page class
// registers itself once, for example at namespace scope in its .cpp:
//
//     static const prefs::PageRegistration<AboutPage> registration("markdown.page.AboutPage.AboutPage");
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace prefs {

class PreferencePage;

class PageFactory {
public:
    using Creator = std::function<std::unique_ptr<PreferencePage>()>;

    static PageFactory& instance();

    // A later registration of the same name replaces the earlier one.
    void add(const std::string& className, Creator creator);
    bool contains(const std::string& className) const;
    // A new page of the class, or null when no class of that name is known.
    std::unique_ptr<PreferencePage> create(const std::string& className) const;

private:
    PageFactory() = default;
    std::map<std::string, Creator> creators_;
};

template <class Page> class PageRegistration {
public:
    explicit PageRegistration(const std::string& className) {
        PageFactory::instance().add(className, [] { return std::make_unique<Page>(); });
    }
};

} // namespace prefs
