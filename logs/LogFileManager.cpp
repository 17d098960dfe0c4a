#include "logs/LogFileManager.h"

#include "core/ToolLog.h"

#include <windows.h>
#include <shlobj.h>

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The text up to the last separator, separators directly before it removed, the root kept:
// C:\Users\u\AppData\Roaming gives C:\Users\u\AppData, C:\x gives C:\.
std::wstring ParentPath(const std::wstring& path)
{
    const std::size_t last = path.find_last_of(L"\\/");
    if (last == std::wstring::npos)
        return std::wstring();
    std::size_t end = last;
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    if (end == 2 && path[1] == L':')
        return path.substr(0, 3); // keep the root's separator
    if (end == 0)
        return path.substr(0, 1);
    return path.substr(0, end);
}

// A shell folder of the current user (its current path, not the default one); empty on failure.
std::wstring ShellFolder(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return std::wstring();
    return buffer;
}

} // namespace

LogFileManager::LogFileManager(IGetProductRegInfo* productRegInfo) : regInfo(productRegInfo)
{
    wchar_t name[257] = {};
    DWORD length = 257;
    if (GetUserNameW(name, &length)) {
        userName = name;
    } else {
        const DWORD error = GetLastError();
        LogLine(LogLevel::Error) << "Failed to GetCurUserName.error code:" << static_cast<unsigned long>(error);
    }
}

void LogFileManager::SetSavePath(const std::wstring& path)
{
    savePath = path;
}

std::wstring LogFileManager::RoamingProductFolder(const std::wstring& sub)
{
    std::wstring folder = AppDataRoot() + L"/Roaming/Kelvo Software/";
    switch (regInfo->GetEdition()) {
    case EditionPerpetual: folder += L"Perpetual/"; break;
    case EditionEvergreen: folder += L"Evergreen/"; break;
    default: break;
    }
    return folder + sub;
}

std::wstring LogFileManager::ServiceLogFolder()
{
    return L"C:\\ProgramData\\Kelvo Software\\" + regInfo->GetProductName() + L"\\Kelvo Service\\Log";
}

std::wstring AppDataRoot()
{
    const std::wstring roaming = ShellFolder(CSIDL_APPDATA);
    return roaming.empty() ? roaming : ParentPath(roaming);
}

std::wstring UserFolderPath(int which)
{
    if (which == 1) {
        const std::wstring root = AppDataRoot();
        return root.empty() ? root : root + L"\\Local\\Temp";
    }
    return ShellFolder(CSIDL_DESKTOP);
}
