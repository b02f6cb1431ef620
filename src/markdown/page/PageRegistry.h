// The page classes of the page tree, by the class names its nodes carry.
#pragma once

namespace markdown::page {

// Adds the four pages to the page factory; calling it again changes
// nothing. Done here rather than by static initialisers in the pages' own
// files, which only a whole-archive link would keep.
void registerPages();

} // namespace markdown::page
