/*
 * Takes path text apart by its prefixes and separators, keeping no state. LowerCaseExtension works
 * on the result of LastPathComponent, which first strips trailing separators, so a change to the
 * stripping reaches both.
 */
#include "core/PathText.h"

#include <algorithm>
#include <cwchar>

bool IsPathSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

std::wstring WithoutTrailingSeparators(std::wstring path, std::size_t keep)
{
    while (path.size() > keep && IsPathSeparator(path.back()))
        path.pop_back();
    return path;
}

std::wstring DisplayPath(const std::wstring& path)
{
    // The UNC prefix starts with the shorter one, so it is tested first; otherwise \\?\UNC\s\x
    // would become UNC\s\x.
    if (path.compare(0, std::wcslen(LongUncPathPrefix), LongUncPathPrefix) == 0)
        return L"\\\\" + path.substr(std::wcslen(LongUncPathPrefix));
    if (path.compare(0, std::wcslen(LongPathPrefix), LongPathPrefix) == 0)
        return path.substr(std::wcslen(LongPathPrefix));
    return path;
}

std::size_t LongPathRootLength(const std::wstring& longPath)
{
    if (longPath.compare(0, std::wcslen(LongUncPathPrefix), LongUncPathPrefix) == 0) {
        std::size_t position = std::wcslen(LongUncPathPrefix);
        // Steps past server and share, each with its separator: in \\?\UNC\srv\data\x position
        // goes 8, 12, 17. A missing separator ends it at the text's length.
        for (int part = 0; part < 2 && position < longPath.size(); ++part) {
            const std::size_t next = longPath.find(L'\\', position);
            position = next == std::wstring::npos ? longPath.size() : next + 1;
        }
        return position;
    }
    // Prefix 4 plus "C:\" 3 gives 7, capped for a shorter text.
    return std::min(longPath.size(), std::wcslen(LongPathPrefix) + 3);
}

std::wstring ParentPath(const std::wstring& path)
{
    const std::size_t last = path.find_last_of(PathSeparators);
    if (last == std::wstring::npos)
        return std::wstring();
    std::size_t end = last;
    while (end > 0 && IsPathSeparator(path[end - 1]))
        --end;
    if (end == 2 && path[1] == L':')
        return path.substr(0, 3); // keep the root's separator
    // Nothing but separators came before the last component: \x gives \.
    if (end == 0)
        return path.substr(0, 1);
    return path.substr(0, end);
}

std::wstring LastPathComponent(const std::wstring& path)
{
    const std::wstring trimmed = WithoutTrailingSeparators(path);
    const std::size_t separator = trimmed.find_last_of(PathSeparators);
    return separator == std::wstring::npos ? trimmed : trimmed.substr(separator + 1);
}

std::wstring LowerCaseExtension(const std::wstring& path)
{
    const std::wstring name = LastPathComponent(path);
    const std::size_t dot = name.rfind(L'.');
    // A last dot at 0 covers "." and ".log"; in ".." it is at 1, hence the separate test.
    if (dot == std::wstring::npos || dot == 0 || name == L"..")
        return std::wstring();
    std::wstring extension = name.substr(dot);
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return extension;
}
