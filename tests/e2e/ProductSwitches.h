#pragma once
#include <optional>
#include <string>

// The stand-in editor's per-user log switches as the end-to-end tests read and set them.

// Where the stand-in (Editor64Evergreen) keeps its per-user settings.
inline constexpr wchar_t kVersionKey[] = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen";
inline constexpr wchar_t kCreatorKey[] = L"SOFTWARE\\Kelvo Software\\PDF Creator";

std::optional<std::wstring> UserValue(const std::wstring& key, const wchar_t* name);
void SetUserValue(const std::wstring& key, const wchar_t* name, const std::wstring& data); // gtest-asserts

// The two file switches' markers, from the product's service log folder and install folder.
std::wstring UpdateMarker(const std::wstring& serviceLog);
std::wstring PreviewMarker(const std::wstring& install);

// Every switch as one line: the registry's values ("-" when absent) and the two markers, e.g.
//   debug=1 aip=1 sign=1 creator=1 update=off preview=on
std::string SwitchesLine(const std::wstring& serviceLog, const std::wstring& install);

inline const std::string kNothingSwitched = "debug=- aip=- sign=- creator=- update=off preview=off";
inline const std::string kEverythingOff = "debug=0 aip=0 sign=0 creator=0 update=off preview=off";
inline const std::string kRegistrySwitchesOn = "debug=1 aip=1 sign=1 creator=1 update=off preview=off";
