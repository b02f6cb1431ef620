// The variant's SAFEARRAY member, which the web-browser navigation uses for
// a request body.
#include "narv/sys/win32/com/NARVVARIANT.h"

namespace narv::sys::win32::com {

void NARVVARIANT::assign(SAFEARRAY* array) {
    hold(VT_ARRAY);
    parray = array;
    // Preset, so that a refused query (a null array) adds no element type.
    VARTYPE element = VT_EMPTY;
    SafeArrayGetVartype(array, &element);
    vt = static_cast<VARTYPE>(vt | element);
}

} // namespace narv::sys::win32::com
