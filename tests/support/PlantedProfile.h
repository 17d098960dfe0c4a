#pragma once
#include "tests/support/TempFolder.h"

#include <string>

// A second user's profile made for real in the prefix, as Windows keeps one: an entry in
// HKLM\...\ProfileList\<SID> naming a profile folder (a fresh folder, named folderName), and, when
// signedIn, that user's registry under HKEY_USERS\<SID>. Everything goes with the object.
class PlantedProfile {
public:
    // A SID of its own per object: tests in parallel processes do not meet.
    explicit PlantedProfile(const std::wstring& folderName = L"kimlee", bool signedIn = true);
    ~PlantedProfile();
    PlantedProfile(const PlantedProfile&) = delete;
    PlantedProfile& operator=(const PlantedProfile&) = delete;

    const std::wstring& Sid() const { return sid_; }
    const std::wstring& Folder() const { return folder_; }
    // HKEY_USERS\<SID>\ + key (no root), as a path below HKEY_USERS.
    std::wstring UsersPath(const std::wstring& key) const { return sid_ + L"\\" + key; }
    // A "User Shell Folders" value of that user (REG_EXPAND_SZ, as Windows writes them).
    void SetShellFolder(const std::wstring& name, const std::wstring& value) const;
    // The user's registry saved to their NTUSER.DAT (RegSaveKey) and taken out of HKEY_USERS, as
    // after they sign out.
    void SignOut();

private:
    TempFolder parent_;
    std::wstring sid_;
    std::wstring folder_;
};

inline constexpr wchar_t ProfileListKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
