/*
 * Registers the four page classes with the page factory. Each PageRegistration local adds its page
 * type under the dotted name it is given.
 */
#include "markdown/page/PageRegistry.h"

#include "markdown/page/AboutPage.h"
#include "markdown/page/MarkdownPage.h"
#include "markdown/page/ProductsPage.h"
#include "markdown/page/StudyPage.h"
#include "prefs/PageFactory.h"

namespace markdown::page {

void registerPages() {
    // These names must match the class names that the page tree's nodes carry.
    const prefs::PageRegistration<MarkdownPage> markdown("markdown.page.MarkdownPage.MarkdownPage");
    const prefs::PageRegistration<StudyPage> study("markdown.page.StudyPage.StudyPage");
    const prefs::PageRegistration<AboutPage> about("markdown.page.AboutPage.AboutPage");
    const prefs::PageRegistration<ProductsPage> products("markdown.page.ProductsPage.ProductsPage");
}

} // namespace markdown::page
