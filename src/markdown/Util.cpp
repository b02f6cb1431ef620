/*
 * Writes Internet shortcuts to the home and how-to pages into the program folder, whose path
 * already ends in a separator.
 */
#include "markdown/Util.h"

#include "markdown/config/Config.h"
#include "narv/sys/InternetShortcut.h"
#include "narv/sys/SpecialPath.h"

namespace markdown {

void writeShortcuts() {
    const std::string folder = narv::sys::programFolder();
    narv::sys::InternetShortcut::create(config::homeUrl())->save(folder + "Pellora_Home", false);
    narv::sys::InternetShortcut::create(config::howToUrl())->save(folder + "How_to_Pellora", false);
}

} // namespace markdown
