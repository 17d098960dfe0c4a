/*
 * Gives each test a folder of its own and helps to fill it with files or very long paths. Process
 * id and a shared counter form the folder's name, and the folder is emptied before use and removed
 * at the end.
 */
#include "tests/support/TempFolder.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/PathText.h"
#include "core/ReplacementFile.h"
#include "tests/support/UnixLink.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace {
std::wstring TempRoot()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    return WithoutTrailingSeparators(std::wstring(buffer, length));
}
} // namespace

TempFolder::TempFolder() : TempFolder(TempRoot()) {}

TempFolder::TempFolder(const std::wstring& parent)
{
    static std::atomic<unsigned> counter{0};
    const bool endsWithSeparator = !parent.empty() && (parent.back() == L'\\' || parent.back() == L'/');
    path_ = parent + (endsWithSeparator ? L"" : L"\\") + L"kelvo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    // Process ids come round again, so an earlier run that crashed may have left a folder of this
    // name.
    FileSystem::RemoveTree(path_);
    FileSystem::MakeDirectories(path_);
}

TempFolder::~TempFolder()
{
    try {
        FileSystem::RemoveTree(path_);
    } catch (const FileSystem::Error&) {
        // Wine cannot remove a Unix link to a folder; rm -rf can, without following it.
        RemoveUnixTree(path_);
    }
}

void WriteTestFile(const std::wstring& path, const std::string& bytes)
{
    const std::size_t separator = path.find_last_of(PathSeparators);
    if (separator != std::wstring::npos)
        FileSystem::MakeDirectories(path.substr(0, separator));
    FileSystem::RemoveFile(path);
    FileSystem::ReplaceWholeFile(path, bytes);
}

// With a parent of 10 characters and length 62, a name of 50 would leave room for a separator
// only. It is cut to 49, giving 60, and "\x" completes 62. A length up to parent.size() + 1
// returns the parent unchanged.
std::wstring FolderPathOfLength(const std::wstring& parent, std::size_t length)
{
    std::wstring path = parent;
    while (path.size() + 1 < length) {
        std::size_t name = std::min<std::size_t>(50, length - path.size() - 1);
        if (length - path.size() - 1 - name == 1)
            --name; // a name of one character is left for the end, never an empty one
        path += L"\\" + std::wstring(name, L'x');
    }
    return path;
}
