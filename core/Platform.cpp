#include "core/Platform.h"

REGSAM DefaultRegistryView()
{
    // On 32-bit Windows the flag is ignored, so naming the 32-bit view is right everywhere.
    return KEY_WOW64_32KEY;
}

bool IsOs64Bit()
{
#if defined(_WIN64)
    return true;
#else
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64))
        return false; // a failed query counts as not WOW64
    return wow64 != FALSE;
#endif
}
