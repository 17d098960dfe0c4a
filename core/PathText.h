#pragma once
#include <cstddef>
#include <string>

// Rules for path text, without looking at the disk. Windows accepts '\' and '/' alike, so every
// rule here does too.

// Both separators, for find_last_of and friends.
inline constexpr wchar_t PathSeparators[] = L"\\/";

inline constexpr wchar_t LongPathPrefix[] = L"\\\\?\\";
inline constexpr wchar_t LongUncPathPrefix[] = L"\\\\?\\UNC\\";

bool IsPathSeparator(wchar_t c);

// Trailing separators removed, but never below the first `keep` characters (a root keeps its own).
std::wstring WithoutTrailingSeparators(std::wstring path, std::size_t keep = 0);

// The path as a person reads it: without the "\\?\" prefix ("\\?\UNC\s\x" gives "\\s\x").
std::wstring DisplayPath(const std::wstring& path);

// Length of the root of a "\\?\" path: "\\?\C:\" or "\\?\UNC\server\share\". Walking up a path
// stops there.
std::size_t LongPathRootLength(const std::wstring& longPath);

// The text up to the last separator, the separators directly before it removed and a drive's root
// kept: C:\Users\u\AppData gives C:\Users\u, C:\x gives C:\; empty without a separator.
std::wstring ParentPath(const std::wstring& path);

// The text after the last '\' or '/', trailing separators ignored; the whole text when there is
// no separator; empty for an empty path.
std::wstring LastPathComponent(const std::wstring& path);

// The extension of the last path component, from its last '.' on, with ASCII letters lower-cased:
// "A.LOG" gives ".log", "a.log.1" gives ".1". A name whose only '.' is its first character has
// none (".log" is a name), and neither have "." and "..".
std::wstring LowerCaseExtension(const std::wstring& path);
