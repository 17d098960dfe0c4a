#pragma once
#include <windows.h>

// The places where the tool relies on being a 32-bit program on 64-bit Windows. The shipped exe
// gets these facts from the system; a 64-bit build (only where a machine cannot start 32-bit
// programs) answers as the 32-bit exe would.

// Registry view of an open "without a view flag".
REGSAM DefaultRegistryView();

// True when Windows is 64-bit: the WOW64 query says so.
bool IsOs64Bit();
