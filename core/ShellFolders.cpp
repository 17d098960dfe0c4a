/*
 * Asks the shell for a folder's current path, turning failure into an empty string.
 */
#include "core/ShellFolders.h"

#include <windows.h>
#include <shlobj.h>

std::wstring ShellFolderPath(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return std::wstring();
    return buffer;
}
