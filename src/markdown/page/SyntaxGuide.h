// The Markdown syntax guide that the program carries: the "Study" page's
// help loads it. It is the very text of syntax.txt beside the program,
// compiled in from resources/syntax.txt at build time.
#pragma once

#include <string>

namespace markdown::page {

// 7-bit ASCII, CRLF line ends, three "%" header lines at the top.
const std::string& syntaxGuide();

} // namespace markdown::page
