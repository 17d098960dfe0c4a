/*
 * Small path rules: which files a row kind takes, how names compare, and how an entry or a
 * name-part row is read. Both the equality test and the ordering rest on one ordinal comparison,
 * so a sorted set and a direct test agree on which names are the same.
 */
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

namespace {

int CompareIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    // The lengths are passed because a string_view need not end with a null character.
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
}

} // namespace

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return CompareIgnoringCase(a, b) == CSTR_EQUAL;
}

bool IgnoringCaseLess::operator()(std::wstring_view a, std::wstring_view b) const
{
    return CompareIgnoringCase(a, b) == CSTR_LESS_THAN;
}

std::wstring ComparablePath(const std::wstring& path)
{
    std::wstring key = FileSystem::LongPath(path);
    // Even a root loses its separator, so the result is a key for comparing, not a path to open.
    while (!key.empty() && IsPathSeparator(key.back()))
        key.pop_back();
    return key;
}

FileSystem::Type StatusOfEntry(const FileSystem::Entry& entry)
{
    // A link's own attributes do not describe its target, so links must be handled before the
    // attributes are read.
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
    // Cutting by length keeps the separator: C:\Temp\Kelvo_ has 14 characters, the name part 6, so
    // the folder is the first 8, C:\Temp\.
    split.folder = trimmed.substr(0, trimmed.size() - split.namePart.size());
    return split;
}
