#include "markdown/page/SyntaxGuide.h"

// Generated in the build tree from resources/syntax.txt.
#include "markdown/page/SyntaxGuideBytes.h"

namespace markdown::page {

const std::string& syntaxGuide() {
    // The generated array carries one zero byte after the text.
    static const std::string text(reinterpret_cast<const char*>(generated::syntaxGuideBytes),
                                  sizeof(generated::syntaxGuideBytes) - 1);
    return text;
}

} // namespace markdown::page
