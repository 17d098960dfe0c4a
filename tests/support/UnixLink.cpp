#include "tests/support/UnixLink.h"

#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"
#include "tests/support/StartProcess.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace {
using WineGetUnixFileName = char* (*)(const wchar_t*);
}

std::string UnixPathOf(const std::wstring& windowsPath)
{
    // Wine's own export; it exists in every Wine kernel32.
    const auto convert = reinterpret_cast<WineGetUnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        throw std::runtime_error("not running under Wine");
    char* unixPath = convert(windowsPath.c_str());
    if (!unixPath)
        throw std::runtime_error("no Unix path for a Windows path");
    std::string result(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

int RunUnix(const std::wstring& commandLine)
{
    PROCESS_INFORMATION process{};
    if (!StartProcess(nullptr, L"cmd.exe /c start /wait /unix " + commandLine, CREATE_NO_WINDOW, process))
        return -1;
    const UniqueKernelHandle processHandle(process.hProcess);
    const UniqueKernelHandle threadHandle(process.hThread);
    DWORD exitCode = 1;
    if (WaitForSingleObject(processHandle.get(), 30000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(processHandle.get(), &exitCode))
        return -1;
    return static_cast<int>(exitCode);
}

void MakeUnixLink(const std::wstring& target, const std::wstring& link)
{
    const std::string unixTarget = UnixPathOf(FileSystem::LongPath(target).substr(4));
    const std::string unixLink = UnixPathOf(FileSystem::LongPath(link).substr(4));
    if (RunUnix(L"/bin/ln -s \"" + Utf8ToWide(unixTarget) + L"\" \"" + Utf8ToWide(unixLink) + L"\"") != 0)
        throw std::runtime_error("ln did not make the link");
}

bool RemoveUnixTree(const std::wstring& windowsPath)
{
    const std::string unixPath = UnixPathOf(FileSystem::LongPath(windowsPath).substr(4));
    return RunUnix(L"/bin/rm -rf \"" + Utf8ToWide(unixPath) + L"\"") == 0 && !FileSystem::Exists(windowsPath);
}
