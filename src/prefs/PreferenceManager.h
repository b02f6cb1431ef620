// The preference tree: the nodes under its root, in the order they were
// added, which is the order the dialog's tree shows them.
#pragma once

#include "prefs/PreferenceNode.h"

#include <memory>
#include <string>
#include <vector>

namespace prefs {

class PreferenceManager {
public:
    PreferenceManager() = default;
    PreferenceManager(const PreferenceManager&) = delete;
    PreferenceManager& operator=(const PreferenceManager&) = delete;

    PreferenceNode& addToRoot(std::unique_ptr<PreferenceNode> node);

    const std::vector<std::unique_ptr<PreferenceNode>>& rootNodes() const noexcept { return nodes_; }
    // The node with the id, or null.
    PreferenceNode* find(const std::string& id) const;

private:
    std::vector<std::unique_ptr<PreferenceNode>> nodes_;
};

} // namespace prefs
