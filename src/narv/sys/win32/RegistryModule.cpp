/*
 * Starts the registry module by building the predefined root key objects.
 */
#include "narv/sys/RegistryModule.h"

#include "narv/sys/win32/Registry.h"

namespace narv::sys {

void initRegistryModule() {
    win32::createRootKeys();
}

} // namespace narv::sys
