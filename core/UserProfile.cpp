/*
 * Gathers one user's SID, folders, name forms and registry location. For the running user the data
 * comes from the process token, the logon name and the shell's folders; for another account it
 * comes from the machine's profile list and that user's own registry hive, which must be loaded
 * before the profile is built. System calls that fail yield an empty string or no value, and the
 * profile builders then carry on with fallbacks or blank fields.
 */
#include "core/UserProfile.h"

#include "core/PathText.h"
#include "core/ShellFolders.h"
#include "core/UniqueHandle.h"

#include <sddl.h>
#include <shlobj.h>

#include <vector>

namespace {

constexpr wchar_t ProfileListKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr wchar_t UserShellFoldersKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// A string value (REG_SZ or REG_EXPAND_SZ, unexpanded); nothing when missing or of another type.
std::optional<std::wstring> StringValue(HKEY root, const std::wstring& key, const wchar_t* name, DWORD& type)
{
    // type is set by the query and means something to the caller only when a value is returned.
    UniqueKey handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, handle.put()) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD bytes = 0;
    if (RegQueryValueExW(handle.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // Registry strings may be stored without a terminating null, so one zero element is added: 10
    // bytes give 6 elements, the last of which stays zero. A value that grows before the second
    // query no longer fits and counts as missing.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(handle.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer.data());
}

std::wstring Expanded(const std::wstring& text)
{
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (length == 0)
        return text;
    std::wstring expanded(length, L'\0');
    ExpandEnvironmentStringsW(text.c_str(), expanded.data(), length);
    // The length includes the terminating null, so it is cut off here: "C:\Users" is reported as 9
    // characters and ends up as 8.
    expanded.resize(expanded.find(L'\0'));
    return expanded;
}

// A "User Shell Folders" value with %USERPROFILE% standing for the profile; nothing when the value
// is missing or names any other variable (which would be this process's, not that user's).
std::optional<std::wstring> ShellFolderOf(const UserRegistry& registry, const wchar_t* name,
                                          const std::wstring& profileFolder)
{
    DWORD type = 0;
    std::optional<std::wstring> value = StringValue(registry.Root(), registry.Path(UserShellFoldersKey), name, type);
    if (!value || value->empty())
        return std::nullopt;
    static const std::wstring variable = L"%USERPROFILE%";
    std::wstring folder;
    // Offsets found in this copy are applied to the original text, so InCase must keep the length
    // unchanged.
    const std::wstring upper = InCase(*value, true);
    std::size_t from = 0;
    for (std::size_t at = upper.find(variable); at != std::wstring::npos; at = upper.find(variable, from)) {
        folder += value->substr(from, at - from) + profileFolder;
        from = at + variable.size();
    }
    folder += value->substr(from);
    // A percent sign that is part of the profile folder's own path also ends here, and the caller
    // falls back to the standard subfolder.
    if (folder.find(L'%') != std::wstring::npos)
        return std::nullopt;
    return folder;
}

std::wstring AccountNameOfSid(const std::wstring& sid)
{
    PSID binary = nullptr;
    if (!ConvertStringSidToSidW(sid.c_str(), &binary))
        return std::wstring();
    const UniqueLocalMemory<void> owned(binary);
    wchar_t name[257] = {};
    wchar_t domain[257] = {};
    DWORD nameLength = 257, domainLength = 257;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, binary, name, &nameLength, domain, &domainLength, &use))
        return std::wstring();
    return name;
}

} // namespace

std::wstring UserProfile::AppDataRoot() const
{
    return roamingAppData.empty() ? roamingAppData : ParentPath(roamingAppData);
}

std::wstring SidOfToken(HANDLE token)
{
    DWORD bytes = 0;
    // This call is expected to fail; it only reports the size needed. Zero bytes afterwards means
    // that even the size could not be had.
    GetTokenInformation(token, TokenUser, nullptr, 0, &bytes);
    std::vector<BYTE> buffer(bytes);
    if (bytes == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), bytes, &bytes))
        return std::wstring();
    LPWSTR text = nullptr;
    // The SID pointer points into buffer, which must therefore outlive the conversion.
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return std::wstring();
    const UniqueLocalMemory<wchar_t> owned(text);
    // The returned string is built before owned frees the system's text.
    return text;
}

std::wstring RunningUserSid()
{
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return std::wstring();
    return SidOfToken(token.get());
}

UserProfile RunningUserProfile()
{
    UserProfile profile;
    profile.sid = RunningUserSid();
    profile.profileFolder = ShellFolderPath(CSIDL_PROFILE);
    wchar_t name[257] = {};
    DWORD length = 257;
    std::wstring account;
    if (GetUserNameW(name, &length))
        account = name;
    else
        profile.nameError = GetLastError();
    // When the logon name could not be read, account is empty and the folder name is the only
    // source of forms.
    profile.names = NameForms(account, LastPathComponent(profile.profileFolder));
    profile.desktop = ShellFolderPath(CSIDL_DESKTOP);
    profile.roamingAppData = ShellFolderPath(CSIDL_APPDATA);
    // Below the AppData root by fixed text, as the product's own folders are.
    const std::wstring root = profile.AppDataRoot();
    // With an unknown root this becomes just "\Local", whereas temp stays empty.
    profile.localAppData = root + L"\\Local";
    profile.temp = root.empty() ? root : root + L"\\Local\\Temp";
    return profile;
}

std::optional<std::wstring> ProfileFolderOfSid(const std::wstring& sid)
{
    // A backslash would make the text reach a deeper key instead of one direct entry of the list.
    if (sid.empty() || sid.find(L'\\') != std::wstring::npos)
        return std::nullopt;
    DWORD type = 0;
    std::optional<std::wstring> folder =
        StringValue(HKEY_LOCAL_MACHINE, std::wstring(ProfileListKey) + L"\\" + sid, L"ProfileImagePath", type);
    if (!folder || folder->empty())
        return std::nullopt;
    // Expansion uses this process's environment, which suits machine-wide variables such as
    // %SystemDrive%.
    return type == REG_EXPAND_SZ ? Expanded(*folder) : *folder;
}

UserProfile OtherUserProfile(const std::wstring& sid, const std::wstring& profileFolder, const std::wstring& usersKey)
{
    UserProfile profile;
    profile.sid = sid;
    // Without trailing separators the last component is the folder's name, and the standard
    // subfolders can be appended directly.
    profile.profileFolder = WithoutTrailingSeparators(profileFolder);
    profile.registry.usersKey = usersKey;
    const std::wstring folderName = LastPathComponent(profile.profileFolder);
    const std::wstring account = AccountNameOfSid(sid);
    profile.names = NameForms(account.empty() ? folderName : account, folderName);
    // Reads profile by reference, so registry and profileFolder must be set before the first call.
    const auto folder = [&profile](const wchar_t* name, const wchar_t* standard) {
        return ShellFolderOf(profile.registry, name, profile.profileFolder).value_or(profile.profileFolder + standard);
    };
    profile.desktop = folder(L"Desktop", L"\\Desktop");
    profile.roamingAppData = folder(L"AppData", L"\\AppData\\Roaming");
    profile.localAppData = folder(L"Local AppData", L"\\AppData\\Local");
    // Follows a redirected folder: Local AppData at D:\L gives D:\L\Temp.
    profile.temp = profile.localAppData + L"\\Temp";
    return profile;
}
