#pragma once
#include <string>

// Runs the system's xcopy.exe with the given arguments, its listing sent to NUL, as a person would
// run it in a script; waits for it. Throws std::runtime_error when it cannot start or fails.
void RunXcopy(const std::wstring& arguments);
