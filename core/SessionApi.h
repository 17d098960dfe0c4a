#pragma once
#include <windows.h>
#include <wtsapi32.h>

// The system's session API (wtsapi32.dll), loaded on the first question about sessions and kept
// until the program ends: most runs never ask one, and a start should not pay for the library.
// Each call fails as its system function fails when the library or the function is missing
// (FALSE, last error ERROR_PROC_NOT_FOUND).
namespace SessionApi {
BOOL QueryUserToken(ULONG session, HANDLE* token);
BOOL QuerySessionInformation(HANDLE server, DWORD session, WTS_INFO_CLASS what, LPWSTR* text, DWORD* bytes);
BOOL EnumerateSessions(HANDLE server, DWORD reserved, DWORD version, WTS_SESSION_INFOW** sessions, DWORD* count);
void FreeMemory(void* memory);
} // namespace SessionApi
