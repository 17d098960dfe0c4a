#pragma once
#include <memory>
#include <string>

// A user's registry hive (their NTUSER.DAT) loaded under HKEY_USERS\<name> for the time this
// object lives, with the backup and restore privileges the load and unload need. The destructor
// unloads it on every path: a hive left loaded keeps that user from signing in.
class LoadedUserHive {
public:
    // Loads file under HKEY_USERS\name; throws HiveLoadError (with the system's error) when it
    // cannot be loaded.
    LoadedUserHive(const std::wstring& file, const std::wstring& name);
    ~LoadedUserHive();
    LoadedUserHive(const LoadedUserHive&) = delete;
    LoadedUserHive& operator=(const LoadedUserHive&) = delete;

    const std::wstring& Name() const { return name_; }

private:
    std::wstring name_;
};

struct HiveLoadError {
    unsigned long systemError;
};

// Enables (or disables) a privilege of this process's token; false when the token lacks it.
bool EnableProcessPrivilege(const wchar_t* name, bool enable);
