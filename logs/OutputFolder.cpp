#include "logs/OutputFolder.h"

#include "core/FileSystem.h"
#include "core/PathText.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "logs/LogFileManager.h" // UserFolderPath
#include "logs/OutputLayout.h"
#include "logs/PathHelpers.h"  // StatusOfEntry
#include "product/RegistryExportText.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace {

// The "\\?\" form of a path may hold 32,767 characters; nothing longer can be made.
constexpr std::size_t LongPathLimit = 32767;

// The longest output folder a collection can use on a machine without long paths. reg.exe,
// started through cmd.exe, writes each export to the plain path it is given, and there a path
// holds at most MAX_PATH - 1 (259) characters: the folder, a backslash and the longer export
// name ("Preferences.reg"). The tool log, the copies and the archive go through the "\\?\" form
// and set no limit of their own.
constexpr std::size_t LongestExportName =
    std::max(std::size(PreferencesExportName), std::size(AdvancedExportName)) - 1;
constexpr std::size_t LongestOutputFolder = MAX_PATH - 1 - 1 - LongestExportName;

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool IsDriveAbsolute(const std::wstring& path)
{
    return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsPathSeparator(path[2]);
}

// \\server\share with something after each separator.
bool IsUncAbsolute(const std::wstring& path)
{
    if (path.size() < 5 || !IsPathSeparator(path[0]) || !IsPathSeparator(path[1]))
        return false;
    const std::size_t shareStart = path.find_first_of(PathSeparators, 2);
    return shareStart != std::wstring::npos && shareStart > 2 && shareStart + 1 < path.size() &&
           !IsPathSeparator(path[shareStart + 1]);
}

// A character no folder name may hold (a drive's colon aside), or one the export refuses.
bool HasUnusableCharacter(const std::wstring& path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c < L' ' || c == L'<' || c == L'>' || c == L'|' || c == L'?' || c == L'*' || c == L'"')
            return true;
        if (c == L':' && i != 1)
            return true;
    }
    // The folder is followed by a file name in the export's command line.
    return ChangesCommand(path + L"\\" + PreferencesExportName);
}

OutputFolderCheck Refused(const std::wstring& given, const std::wstring& why)
{
    return {std::wstring(), L"/out:" + given + L": " + why};
}

// The length of "\\server\share" at the start of a UNC path (0 for any other path).
std::size_t ShareRootLength(const std::wstring& path)
{
    if (!IsUncAbsolute(path))
        return 0;
    const std::size_t shareStart = path.find_first_of(PathSeparators, 2) + 1;
    const std::size_t shareEnd = path.find_first_of(PathSeparators, shareStart);
    return shareEnd == std::wstring::npos ? path.size() : shareEnd;
}

// A %NAME% that the shell did not expand (PowerShell leaves it as it is), or a lone '%'.
std::wstring UnexpandedVariable(const std::wstring& path)
{
    const std::size_t open = path.find(L'%');
    if (open == std::wstring::npos)
        return std::wstring();
    const std::size_t close = path.find(L'%', open + 1);
    return close == std::wstring::npos ? L"%" : path.substr(open, close - open + 1);
}

} // namespace

std::wstring DefaultOutputFolder(const UserProfile& profile)
{
    return UserFolderPath(profile, 0) + L"\\" + OutputFolderName;
}

bool IsOutputFolderClean(const std::wstring& folder)
{
    if (!FileSystem::Exists(folder))
        return true;
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        if (StatusOfEntry(entry) != FileSystem::Type::Regular)
            return false;
        if (LastPathComponent(entry.path).find(L"toollog") == std::wstring::npos)
            return false;
    }
    return true;
}

bool IsOutputFolderCleanLogged(const std::wstring& folder)
{
    try {
        return IsOutputFolderClean(folder);
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "file sys err: " << error.what();
        return false;
    }
}

OutputFolderCheck CheckOutputFolder(const std::wstring& given, const std::wstring& defaultFolder)
{
    const std::wstring asGiven = given.empty() ? defaultFolder : given;
    const std::wstring variable = UnexpandedVariable(asGiven);
    if (variable.size() > 2)
        return Refused(asGiven, L"holds " + variable + L", a variable that was not expanded (in PowerShell write $env:" +
                                    variable.substr(1, variable.size() - 2) + L")");
    if (!variable.empty())
        return Refused(asGiven, L"holds a character that a folder name or the registry export cannot use: %");
    if (HasUnusableCharacter(asGiven))
        return Refused(asGiven, L"holds a character that a folder name or the registry export cannot use");
    if (!IsDriveAbsolute(asGiven) && !IsUncAbsolute(asGiven))
        return Refused(asGiven, L"is not an absolute path (such as C:\\Logs or \\\\server\\share\\Logs)");
    if (asGiven.size() > LongPathLimit)
        return Refused(asGiven, L"is longer than the longest path Windows allows");

    std::wstring folder = WithoutTrailingSeparators(asGiven, 3);
    if (folder.size() == 3 && IsDriveAbsolute(folder))
        folder += OutputFolderName; // a drive root gets a folder of its own
    else if (ShareRootLength(folder) == folder.size())
        folder += std::wstring(L"\\") + OutputFolderName; // and so does a share's
    // '/' turned into '\', "." and ".." resolved: the folder as the file system will see it.
    folder = DisplayPath(FileSystem::LongPath(folder));
    if (folder.size() > LongestOutputFolder)
        return Refused(asGiven, L"is longer than " + std::to_wstring(LongestOutputFolder) +
                                    L" characters, the longest folder the registry export can write into");

    if (IsDriveAbsolute(folder) && ::GetDriveTypeW(folder.substr(0, 3).c_str()) == DRIVE_NO_ROOT_DIR)
        return Refused(asGiven, L"drive " + folder.substr(0, 2) + L" does not exist");
    if (const std::size_t shareRoot = ShareRootLength(folder); shareRoot != 0) {
        const std::wstring share = folder.substr(0, shareRoot);
        try {
            if (!FileSystem::IsDirectory(share + L"\\"))
                return Refused(asGiven, L"the share " + share + L" cannot be reached");
        } catch (const FileSystem::Error& error) {
            return Refused(asGiven, L"the share " + share + L" cannot be reached: " + Utf8ToWide(error.what()));
        }
    }
    try {
        // The nearest part of the path that exists must be a folder.
        for (std::wstring part = folder;;) {
            const FileSystem::Type type = FileSystem::StatusOf(part);
            if (type != FileSystem::Type::NotFound) {
                if (type != FileSystem::Type::Directory)
                    return Refused(asGiven, part == folder ? L"names a file, not a folder"
                                                           : L"lies below a file: " + part);
                break;
            }
            const std::wstring parent = ParentPath(part);
            if (parent.empty() || parent == part)
                break;
            part = parent;
        }
    } catch (const FileSystem::Error& error) {
        return Refused(asGiven, L"cannot be looked at: " + Utf8ToWide(error.what()));
    }
    return {folder, std::wstring()};
}
