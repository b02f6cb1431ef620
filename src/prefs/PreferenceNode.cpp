/*
 * Builds a node and creates its page lazily through the PageFactory, reusing that page while the
 * QPointer still holds it.
 */
#include "prefs/PreferenceNode.h"

#include "prefs/PageFactory.h"
#include "prefs/PreferencePage.h"

namespace prefs {

PreferenceNode::PreferenceNode(std::string id, std::string label, QIcon icon, std::string pageClassName)
    : id_(std::move(id)), label_(std::move(label)), icon_(std::move(icon)),
      pageClassName_(std::move(pageClassName)) {}

PreferencePage* PreferenceNode::createPage(QWidget* parent) {
    // page_ is a QPointer, so once the page is destroyed this test fails and the next call creates
    // a fresh page.
    if (page_ != nullptr) {
        return page_;
    }
    std::unique_ptr<PreferencePage> page = PageFactory::instance().create(pageClassName_);
    // Nothing is kept on failure, so a later call tries the factory again.
    if (page == nullptr) {
        return nullptr;
    }
    page->setParent(parent);
    page_ = page.release();
    return page_;
}

} // namespace prefs
