// Every icon the program shows is embedded and reached by name through the
// one ImageManager: window icons, page-tree icons, button and menu images,
// the notification-area icon.
//
// Registering only records where each image's bytes are; an image is
// decoded the first time get() asks for it and the same QIcon is handed out
// on every later request. Needs the QApplication for get().
#pragma once

#include "markdown/config/ImageDescriptor.h"

#include <QIcon>
#include <map>
#include <optional>
#include <string>

namespace markdown::config {

class ImageManager {
public:
    // The process-wide manager, created and registered on the first call.
    static ImageManager& instance();

    virtual ~ImageManager() = default;
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    // Registers every embedded image under its name; a name already held
    // keeps its entry (and its decoded icon).
    virtual void registerImages();
    // The image registered under the name, decoded on the first request;
    // a null icon for a name that is not registered.
    virtual const QIcon& get(const std::string& name);
    // The descriptor registered under the name; the null descriptor for a
    // name that is not registered.
    virtual ImageDescriptor getDescriptor(const std::string& name) const;

protected:
    // Registers the images.
    ImageManager();

private:
    struct Entry {
        ImageDescriptor descriptor;
        std::optional<QIcon> icon;
    };
    std::map<std::string, Entry, std::less<>> registry_;
};

} // namespace markdown::config
