#pragma once
#include <windows.h>

#include <string>

// CreateProcessW (no handles inherited, default start-up information) for test support, tried
// again while it fails with ERROR_INTERNAL_ERROR: Wine now and then loses a new process during
// its start (about one start in three thousand on our machines), which says nothing about the
// code under test. Any other failure returns false at once, with the last error set.
bool StartProcess(const wchar_t* application, const std::wstring& commandLine, DWORD flags,
                  PROCESS_INFORMATION& started);
