#include "logs/PathHelpers.h"

#include "core/TextConversion.h"

#include <windows.h>

bool HasExtension(const std::wstring& path, const std::string& extension)
{
    return WideToUtf8(LowerCaseExtension(path)) == extension;
}

bool CollectionTakes(LogSourceKind kind, const std::wstring& path, const std::wstring& namePart)
{
    switch (kind) {
    case WholeFolder: return true;
    case LogFilesInFolder: return HasExtension(path, ".log");
    case TextFilesInFolder: return HasExtension(path, ".txt");
    case CrashReportFolder: return HasExtension(path, ".dmp") || HasExtension(path, ".txt");
    case FilesByNamePart: return HasExtension(path, ".log") && path.find(namePart) != std::wstring::npos;
    case MacroFolder: return HasExtension(path, ".macro");
    default: return false;
    }
}

std::wstring ComparablePath(const std::wstring& path)
{
    std::wstring key = FileSystem::LongPath(path);
    while (!key.empty() && IsPathSeparator(key.back()))
        key.pop_back();
    if (!key.empty())
        ::CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

FileSystem::Type StatusOfEntry(const FileSystem::Entry& entry)
{
    if (entry.isLink())
        return FileSystem::StatusOf(entry.path);
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileSystem::Type::Directory;
    if (entry.attributes & FILE_ATTRIBUTE_DEVICE)
        return FileSystem::Type::Other;
    return FileSystem::Type::Regular;
}

NamePartPath SplitNamePart(const std::wstring& path)
{
    const std::wstring trimmed = WithoutTrailingSeparators(path);
    NamePartPath split;
    split.namePart = LastPathComponent(trimmed);
    split.folder = trimmed.substr(0, trimmed.size() - split.namePart.size());
    return split;
}
