#include "core/LoadedUserHive.h"

#include "core/ToolLog.h"
#include "core/UniqueHandle.h"

bool EnableProcessPrivilege(const wchar_t* name, bool enable)
{
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
        return false;
    // Succeeds with ERROR_NOT_ALL_ASSIGNED when the token does not hold the privilege.
    return AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

LoadedUserHive::LoadedUserHive(const std::wstring& file, const std::wstring& name) : name_(name)
{
    EnableProcessPrivilege(SE_BACKUP_NAME, true);
    EnableProcessPrivilege(SE_RESTORE_NAME, true);
    const LONG loaded = RegLoadKeyW(HKEY_USERS, name.c_str(), file.c_str());
    if (loaded != ERROR_SUCCESS) {
        // A load that failed part way may have left the key behind (Wine does): it goes too.
        RegUnLoadKeyW(HKEY_USERS, name.c_str());
        throw HiveLoadError{static_cast<unsigned long>(loaded)};
    }
}

LoadedUserHive::~LoadedUserHive()
{
    const LONG unloaded = RegUnLoadKeyW(HKEY_USERS, name_.c_str());
    if (unloaded != ERROR_SUCCESS)
        LogLine(LogLevel::Error) << "user hive HKEY_USERS\\" << name_ << " not unloaded, error " << unloaded;
}
