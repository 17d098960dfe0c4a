/*
 * Reads and writes registry values directly through the Windows API, with the view flag added to
 * the access rights of each open. Handles are held by UniqueKey, so an early return closes them
 * too.
 */
#include "tests/support/TestRegistry.h"

#include "core/UniqueHandle.h"

#include <gtest/gtest.h>

void WriteRegString(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name, const std::wstring& data)
{
    UniqueKey handle;
    // Creates the key when it is missing. A failed ASSERT leaves only this helper: the test is
    // marked as failed, but its body goes on.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | view,
                                             nullptr, handle.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(handle.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
}

void WriteRegDword(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name, DWORD data)
{
    UniqueKey handle;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | view,
                                             nullptr, handle.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(handle.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data));
}

// A missing key, a missing value and a text too long for the buffer all give nullopt; a stored
// empty string gives an empty string.
std::optional<std::wstring> ReadRegString(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name)
{
    UniqueKey handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, handle.put()) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t buffer[2048] = {};
    // Leaves the last of the 2048 characters zero, so data stored without a terminator still ends.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    if (RegQueryValueExW(handle.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

bool RegKeyExists(HKEY root, REGSAM view, const std::wstring& key)
{
    UniqueKey handle;
    return RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, handle.put()) == ERROR_SUCCESS;
}

void DeleteRegTree(HKEY root, REGSAM view, const std::wstring& key)
{
    UniqueKey handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ALL_ACCESS | view, handle.put()) != ERROR_SUCCESS)
        return;
    // With a null subkey this empties the key but keeps the key itself, which RegDeleteKeyExW then
    // removes once the handle is closed.
    RegDeleteTreeW(handle.get(), nullptr);
    handle.reset();
    RegDeleteKeyExW(root, key.c_str(), view, 0);
}
