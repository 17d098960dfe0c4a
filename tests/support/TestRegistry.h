#pragma once
#include <windows.h>

#include <optional>
#include <string>

// Registry access for arranging and checking cases, independent of the code under test.
// view: 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY. The writers fail the running test on error.
void WriteRegString(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name, const std::wstring& data);
void WriteRegDword(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name, DWORD data);
std::optional<std::wstring> ReadRegString(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name);
bool RegKeyExists(HKEY root, REGSAM view, const std::wstring& key);
// Deletes a key with everything below it; nothing happens when it does not exist.
void DeleteRegTree(HKEY root, REGSAM view, const std::wstring& key);
