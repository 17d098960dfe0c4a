#pragma once
#include <windows.h>

// The two places where the tool relies on being a 32-bit program on 64-bit Windows.
// The 64-bit test build answers exactly as the 32-bit exe would, so tests see the real behaviour.

// Registry view of an open "without a view flag": a 32-bit process gets the 32-bit view.
REGSAM DefaultRegistryView();

// True when Windows is 64-bit: the WOW64 query says so, or the process itself is 64-bit.
bool IsOs64Bit();
