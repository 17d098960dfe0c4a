#pragma once
#include <string>

// The system's own text for a Win32 error code, in the user's language, exactly as the system
// gives it (line end included); empty when the system has no text for the code.
std::wstring SystemErrorText(unsigned long code);
