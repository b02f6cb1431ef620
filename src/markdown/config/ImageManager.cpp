/*
 * Keeps one table of twelve embedded images, keyed by name. Each entry pairs a descriptor for
 * ":/images/" plus the name with an icon slot that get() fills on the first request, so later
 * calls return a reference to the same QIcon.
 */
#include "markdown/config/ImageManager.h"

#include <QString>
#include <array>

namespace markdown::config {

namespace {

// Registration order; the names are case-sensitive keys.
constexpr std::array<const char*, 12> imageNames = {
    "soft32.ico", "soft16.png",  "soft32.png",    "about16.png", "exit16.png", "goDown16.png",
    "news16.png", "apply16.png", "showApp16.png", "home16.png",  "ie16.png",   "fontXGeneric16.png",
};

} // namespace

ImageManager& ImageManager::instance() {
    // Never replaced, never destroyed before the process ends.
    static ImageManager* manager = new ImageManager();
    return *manager;
}

ImageManager::ImageManager() {
    registerImages();
}

void ImageManager::registerImages() {
    for (const char* name : imageNames) {
        // try_emplace leaves an existing entry alone, so calling this again does not throw away
        // icons already decoded.
        registry_.try_emplace(
            name, Entry{ImageDescriptor(name, QStringLiteral(":/images/") + QString::fromUtf8(name)),
                        std::nullopt});
    }
}

const QIcon& ImageManager::get(const std::string& name) {
    // Static, so the reference returned for an unknown name stays valid after get() returns.
    static const QIcon none;
    auto it = registry_.find(name);
    if (it == registry_.end()) {
        return none;
    }
    Entry& entry = it->second;
    // An empty optional means the image has not been decoded yet. A failed decode stores a null
    // QIcon, which is never retried.
    if (!entry.icon) {
        entry.icon = entry.descriptor.createIcon();
    }
    return *entry.icon;
}

ImageDescriptor ImageManager::getDescriptor(const std::string& name) const {
    auto it = registry_.find(name);
    return it == registry_.end() ? ImageDescriptor() : it->second.descriptor;
}

} // namespace markdown::config
