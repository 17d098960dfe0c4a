#include "core/Platform.h"

REGSAM DefaultRegistryView()
{
#if defined(_WIN64)
    return KEY_WOW64_32KEY; // the view a 32-bit process gets
#else
    return 0; // no flag: the system gives this 32-bit process its own view
#endif
}

bool IsOs64Bit()
{
#if defined(_WIN64)
    return true; // a 64-bit process runs only on 64-bit Windows
#else
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64))
        return false; // a failed query counts as not WOW64
    return wow64 != FALSE;
#endif
}
