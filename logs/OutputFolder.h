#pragma once
#include "core/UserProfile.h"

#include <string>

// The folder a collection goes into: its default, the rules a given folder must meet, and whether
// it may be used without asking.

// The name a drive's root gets as output folder: the root itself would be the folder's parent.
inline constexpr wchar_t OutputFolderName[] = L"KelvoExtractInfo";

// The output folder until the user picks another: KelvoExtractInfo on the profile's Desktop.
std::wstring DefaultOutputFolder(const UserProfile& profile);

// True when folder is missing, empty, or holds nothing but tool-log files (regular files whose
// name contains "toollog"). Throws FileSystem::Error.
bool IsOutputFolderClean(const std::wstring& folder);
// The same for a question to the user: a folder that cannot be looked into may hold anything, so
// false, the error logged.
bool IsOutputFolderCleanLogged(const std::wstring& folder);

// The folder a /collect writes into, checked before anything changes.
struct OutputFolderCheck {
    std::wstring folder;  // absolute, without trailing separator; empty when refused
    std::wstring whyNot;  // one line for the console when refused
};

// given: the /out: text, or empty for defaultFolder. Refused: a relative path, a drive that does
// not exist, a path that names a file or lies below one, a path longer than the registry
// export can write into (243 characters on a machine without long paths),
// a character no folder name may hold or that the registry export refuses. A drive's root gets a
// KelvoExtractInfo folder of its own, as the dialog's folder picker does, and so does a share's.
OutputFolderCheck CheckOutputFolder(const std::wstring& given, const std::wstring& defaultFolder);
