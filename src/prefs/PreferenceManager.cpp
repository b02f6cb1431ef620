/*
 * Keeps the root nodes in the order they were added and finds a node by id with a linear scan.
 */
#include "prefs/PreferenceManager.h"

namespace prefs {

PreferenceNode& PreferenceManager::addToRoot(std::unique_ptr<PreferenceNode> node) {
    nodes_.push_back(std::move(node));
    return *nodes_.back();
}

// With duplicate ids, the first node added is the one returned.
PreferenceNode* PreferenceManager::find(const std::string& id) const {
    for (const auto& node : nodes_) {
        if (node->id() == id) {
            return node.get();
        }
    }
    return nullptr;
}

} // namespace prefs
