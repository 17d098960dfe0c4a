#include "logs/PathHelpers.h"

#include "core/TextConversion.h"

#include <windows.h>

namespace {
bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

std::wstring WithoutTrailingSeparators(std::wstring path)
{
    while (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    return path;
}
} // namespace

bool HasExtension(const std::wstring& path, const std::string& extension)
{
    const std::wstring name = LastPathComponent(path);
    const std::size_t dot = name.rfind(L'.');
    // A leading dot starts a name, not an extension (".log" has none), and ".." is no extension.
    if (dot == std::wstring::npos || dot == 0 || name == L"..")
        return false;
    std::string found = WideToUtf8(name.substr(dot));
    for (char& c : found) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return found == extension;
}

std::wstring LastPathComponent(const std::wstring& path)
{
    const std::wstring trimmed = WithoutTrailingSeparators(path);
    const std::size_t separator = trimmed.find_last_of(L"\\/");
    return separator == std::wstring::npos ? trimmed : trimmed.substr(separator + 1);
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
