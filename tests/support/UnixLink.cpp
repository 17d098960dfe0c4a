#include "tests/support/UnixLink.h"

#include "core/FileSystem.h"
#include "core/UniqueHandle.h"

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

void MakeUnixLink(const std::wstring& target, const std::wstring& link)
{
    const std::string unixTarget = UnixPathOf(FileSystem::LongPath(target).substr(4));
    const std::string unixLink = UnixPathOf(FileSystem::LongPath(link).substr(4));
    std::wstring command = L"cmd.exe /c start /wait /unix /bin/ln -s \"";
    command += std::wstring(unixTarget.begin(), unixTarget.end()) + L"\" \"";
    command += std::wstring(unixLink.begin(), unixLink.end()) + L"\"";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        throw std::runtime_error("cannot start ln");
    const UniqueKernelHandle processHandle(process.hProcess);
    const UniqueKernelHandle threadHandle(process.hThread);
    DWORD exitCode = 1;
    if (WaitForSingleObject(processHandle.get(), 30000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(processHandle.get(), &exitCode) || exitCode != 0)
        throw std::runtime_error("ln did not make the link");
}
