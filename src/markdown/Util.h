// The Internet shortcuts written at exit.
#pragma once

namespace markdown {

// Writes "Pellora_Home.url" and "How_to_Pellora.url" into the program
// folder unless they exist.
void writeShortcuts();

} // namespace markdown
