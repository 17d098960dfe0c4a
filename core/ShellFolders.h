#pragma once
#include <string>

// A shell folder of the current user by its CSIDL (CSIDL_APPDATA, CSIDL_DESKTOP, ...): where it
// is now, not its default place. Empty when the shell cannot say.
std::wstring ShellFolderPath(int csidl);
