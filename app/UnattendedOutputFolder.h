#pragma once
#include <string>

// The folder a /collect writes into, checked before anything changes.
struct OutputFolderCheck {
    std::wstring folder;  // absolute, without trailing separator; empty when refused
    std::wstring whyNot;  // one line for the console when refused
};

// given: the /out: text, or empty for defaultFolder. Refused: a relative path, a drive that does
// not exist, a path that names a file or lies below one, a path longer than the long-path limit,
// a character no folder name may hold or that the registry export refuses. A drive's root gets a
// KelvoExtractInfo folder of its own, as the dialog's folder picker does.
OutputFolderCheck CheckOutputFolder(const std::wstring& given, const std::wstring& defaultFolder);
