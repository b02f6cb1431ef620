// One node of the preference tree: an id, the label the tree shows, a small
// icon, and the class name of the page the node creates when first shown.
#pragma once

#include "prefs/PreferencePage.h"

#include <QIcon>
#include <QPointer>
#include <string>

namespace prefs {

class PreferenceNode {
public:
    PreferenceNode(std::string id, std::string label, QIcon icon, std::string pageClassName);
    PreferenceNode(const PreferenceNode&) = delete;
    PreferenceNode& operator=(const PreferenceNode&) = delete;

    const std::string& id() const noexcept { return id_; }
    const std::string& label() const noexcept { return label_; }
    const QIcon& icon() const noexcept { return icon_; }
    const std::string& pageClassName() const noexcept { return pageClassName_; }

    // The page once created; null before, and after its dialog is gone.
    PreferencePage* page() const noexcept { return page_; }

    // Creates the page through the PageFactory on the first call, as a
    // child of parent, and keeps it; null while no page class of that name
    // is registered.
    PreferencePage* createPage(QWidget* parent);

private:
    std::string id_;
    std::string label_;
    QIcon icon_;
    std::string pageClassName_;
    QPointer<PreferencePage> page_;
};

} // namespace prefs
