/*
 * initRegistryModule is empty: here a call has nothing to set up.
 */
#include "narv/sys/RegistryModule.h"

namespace narv::sys {

void initRegistryModule() {}

} // namespace narv::sys
