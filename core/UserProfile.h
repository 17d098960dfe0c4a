#pragma once
#include "core/NameForms.h"

#include <windows.h>

#include <optional>
#include <string>

// Where a user's registry is: HKEY_CURRENT_USER for the user running the tool, a key below
// HKEY_USERS for another (their SID, or the private name their hive was loaded under).
struct UserRegistry {
    std::wstring usersKey; // empty: HKEY_CURRENT_USER

    HKEY Root() const { return usersKey.empty() ? HKEY_CURRENT_USER : HKEY_USERS; }
    // key (no root) as a path below Root().
    std::wstring Path(const std::wstring& key) const { return usersKey.empty() ? key : usersKey + L"\\" + key; }
    // key with its root's name, as reg.exe takes it: HKEY_CURRENT_USER\key or HKEY_USERS\<name>\key.
    std::wstring FullName(const std::wstring& key) const
    {
        return (usersKey.empty() ? std::wstring(L"HKEY_CURRENT_USER") : L"HKEY_USERS\\" + usersKey) + L"\\" + key;
    }
};

// Whose run it is: one user's SID, profile folder, name forms, registry and own folders. Made once
// at the start; every per-user place and key of the run comes from it. An empty folder means the
// system could not say where it is (the places built on it then start with their fixed text).
struct UserProfile {
    std::wstring sid;
    std::wstring profileFolder;
    NameForms names;
    UserRegistry registry;
    std::wstring desktop;
    std::wstring roamingAppData;
    std::wstring localAppData;
    std::wstring temp;
    // The system's error when the logon name could not be read (0: it was read); the log file
    // manager reports it as the tool always has.
    unsigned long nameError = 0;

    bool IsRunningUser() const { return registry.usersKey.empty(); }
    // The parent of the roaming application-data folder, e.g. C:\Users\u\AppData; empty when unknown.
    std::wstring AppDataRoot() const;
};

// The user this process runs as: the logon name and the shell's folders, as the tool has always
// taken them (Temp is the one below AppData, whatever TEMP says). A logon name that cannot be read
// is logged ("Failed to GetCurUserName.error code:") and left out.
UserProfile RunningUserProfile();

// The SID (S-1-5-...) of the user this process runs as; empty when it cannot be read.
std::wstring RunningUserSid();
// The SID of a token's user, as text; empty when it cannot be read.
std::wstring SidOfToken(HANDLE token);

// The profile folder HKLM\...\ProfileList\<sid> names (ProfileImagePath, REG_SZ or REG_EXPAND_SZ);
// nothing when there is no such entry.
std::optional<std::wstring> ProfileFolderOfSid(const std::wstring& sid);

// Another user's profile, their registry under HKEY_USERS\usersKey (loaded by then). The account
// name is the system's for the SID, or the profile folder's name when the system does not know it.
// The Desktop, AppData and Local AppData folders are read from that user's "User Shell Folders",
// %USERPROFILE% standing for profileFolder; a value that is missing or holds any other variable
// gives the profile's standard subfolder. Temp is Local AppData + "\Temp".
UserProfile OtherUserProfile(const std::wstring& sid, const std::wstring& profileFolder, const std::wstring& usersKey);
