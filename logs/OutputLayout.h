#pragma once
#include "core/NameForms.h"
#include "logs/LogSource.h"

#include <string>

// Where the collection puts a row in the output folder; the clean-up asks the same questions so
// that it never deletes what was collected in place.

// Kind 0: output + "\" + category, or + the folder's own name when there is no category.
std::wstring WholeFolderDestination(const std::wstring& outputFolder, const LogSource& row);
// Kind 3: output, + "\" + category when there is one; the file keeps its name there.
std::wstring SingleFileFolder(const std::wstring& outputFolder, const LogSource& row);
std::wstring SingleFileDestination(const std::wstring& outputFolder, const LogSource& row);

// True when a whole-folder or single-file row's place in the output is the source itself (for
// example the output folder is the Desktop and the row a file on the Desktop): the source is then
// neither copied onto itself nor deleted. Throws FileSystem::Error.
bool IsCollectedInPlace(const std::wstring& outputFolder, const LogSource& row);

// A path below outputFolder as the manifest names it: relative, '/' between its parts, the user's
// name hidden. A path outside the folder keeps its whole text.
std::string RelativeOutputName(const std::wstring& outputFolder, const std::wstring& path,
                               const NameForms& userName);

// The files the tool writes at the top of the output folder besides the logs.
inline constexpr wchar_t PreferencesExportName[] = L"Preferences.reg";
inline constexpr wchar_t AdvancedExportName[] = L"Advance.reg";
inline constexpr wchar_t ProductReportName[] = L"KelvoPDFEditorInfo.txt";
inline constexpr wchar_t ManifestName[] = L"manifest.json";
