/*
 * Makes up to three attempts, one right after the other; on success the caller must close both
 * handles in started.
 */
#include "tests/support/StartProcess.h"

bool StartProcess(const wchar_t* application, const std::wstring& commandLine, DWORD flags,
                  PROCESS_INFORMATION& started)
{
    for (int attempt = 1;; ++attempt) {
        std::wstring writable = commandLine; // CreateProcessW may write into it
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Cleared for each attempt, so that no values from a failed one remain.
        started = PROCESS_INFORMATION{};
        if (CreateProcessW(application, writable.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                           &started))
            return true;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3)
            return false;
    }
}
