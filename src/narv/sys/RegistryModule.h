// The registry module's start, run once by the program's start-up.
//
// Win32: creates the seven predefined root keys.
// Linux: there is no registry; it does nothing.
#pragma once

namespace narv::sys {

void initRegistryModule();

} // namespace narv::sys
