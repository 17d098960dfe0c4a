/*
 * Checks that the user's folders follow from the shell's roaming and desktop folders, even while
 * TEMP and TMP point elsewhere.
 */
#include "logs/LogFileManager.h"

#include "core/ShellFolders.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <optional>

namespace {

// Points an environment variable of this process elsewhere for one test.
class RedirectedVariable {
public:
    RedirectedVariable(const wchar_t* name, const wchar_t* value) : name_(name)
    {
        // Windows limits a variable to 32767 characters, so this buffer holds the longest one with
        // its terminator.
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        // The length is 0 for an unset variable; old_ then stays empty, and the destructor passes
        // nullptr, which deletes the variable again.
        if (length > 0 && length < 32768)
            old_ = std::wstring(buffer, length);
        SetEnvironmentVariableW(name, value);
    }
    ~RedirectedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    // A copy would restore the variable a second time, possibly too early.
    RedirectedVariable(const RedirectedVariable&) = delete;
    RedirectedVariable& operator=(const RedirectedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(UserFolders, AreDerivedFromTheRoamingAndDesktopFoldersOnly)
{
    const std::wstring roaming = ShellFolderPath(CSIDL_APPDATA);
    const std::wstring desktop = ShellFolderPath(CSIDL_DESKTOP);
    ASSERT_FALSE(roaming.empty());
    ASSERT_FALSE(desktop.empty());

    // The Temp row of the log table is the one below AppData, wherever the environment points.
    const RedirectedVariable temp(L"TEMP", L"C:\\elsewhere\\temp");
    const RedirectedVariable tmp(L"TMP", L"C:\\elsewhere\\tmp");
    // The profile is read only after both variables are redirected, so a Temp path taken from the
    // environment would fail case 1.
    const UserProfile profile = RunningUserProfile();
    const std::wstring root = profile.AppDataRoot();
    EXPECT_EQ(roaming, root + L"\\Roaming") << "the parent of the roaming folder";
    EXPECT_EQ(root + L"\\Local", profile.localAppData);
    const std::pair<int, std::wstring> cases[] = {
        {0, desktop},
        {1, root + L"\\Local\\Temp"},
        {2, desktop},
    };
    for (const auto& [which, expected] : cases)
        EXPECT_EQ(expected, UserFolderPath(profile, which)) << "UserFolderPath(" << which << ")";
}

} // namespace
