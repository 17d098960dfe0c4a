/*
 * Plants a profile by writing its ProfileList entry and, for a signed-in user, a key under
 * HKEY_USERS named by the SID. SignOut then moves that registry into NTUSER.DAT in the profile
 * folder, so it needs a profile created as signed in.
 */
#include "tests/support/PlantedProfile.h"

#include "core/FileSystem.h"
#include "core/LoadedUserHive.h"
#include "core/UniqueHandle.h"
#include "tests/support/TestRegistry.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// A failed ASSERT leaves only this helper: the test is marked failed, but the caller runs on.
void WriteExpandString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& data)
{
    UniqueKey handle;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                             nullptr, handle.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(handle.get(), name.c_str(), 0, REG_EXPAND_SZ,
                                            reinterpret_cast<const BYTE*>(data.c_str()),
                                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
}

} // namespace

// folder_ is built from parent_, which must therefore stay declared before it.
PlantedProfile::PlantedProfile(const std::wstring& folderName, bool signedIn)
    : sid_(L"S-1-5-21-7-7-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount() % 100000)),
      folder_(parent_ / folderName)
{
    FileSystem::MakeDirectories(folder_);
    WriteExpandString(HKEY_LOCAL_MACHINE, std::wstring(ProfileListKey) + L"\\" + sid_, L"ProfileImagePath", folder_);
    if (signedIn)
        WriteRegString(HKEY_USERS, 0, UsersPath(L"Software\\KelvoTest"), L"planted", L"1");
}

PlantedProfile::~PlantedProfile()
{
    DeleteRegTree(HKEY_LOCAL_MACHINE, 0, std::wstring(ProfileListKey) + L"\\" + sid_);
    DeleteRegTree(HKEY_USERS, 0, sid_);
}

void PlantedProfile::SetShellFolder(const std::wstring& name, const std::wstring& value) const
{
    WriteExpandString(HKEY_USERS, UsersPath(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"),
                      name, value);
}

void PlantedProfile::SignOut()
{
    // RegSaveKeyW fails unless the backup privilege is enabled.
    ASSERT_TRUE(EnableProcessPrivilege(SE_BACKUP_NAME, true));
    const std::wstring hive = folder_ + L"\\NTUSER.DAT";
    {
        // This scope closes the key before the tree is deleted, so no handle of ours is open on
        // it.
        UniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, sid_.c_str(), 0, KEY_READ, key.put()));
        ASSERT_EQ(ERROR_SUCCESS, RegSaveKeyW(key.get(), hive.c_str(), nullptr));
    }
    // Only after the save, which needs the live key.
    DeleteRegTree(HKEY_USERS, 0, sid_);
    ASSERT_FALSE(RegKeyExists(HKEY_USERS, 0, sid_));
}
