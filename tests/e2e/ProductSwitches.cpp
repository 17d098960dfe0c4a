#include "tests/e2e/ProductSwitches.h"

#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

// A missing value, one that is not REG_SZ and one too long for the buffer all give nullopt, which
// SwitchesLine shows as "-".
std::optional<std::wstring> UserValue(const std::wstring& key, const wchar_t* name)
{
    wchar_t data[256] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(data);
}

void SetUserValue(const std::wstring& key, const wchar_t* name, const std::wstring& data)
{
    UniqueKey handle;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                             handle.put(), nullptr));
    // The size is in bytes and counts the terminating null, so "1" is stored as 4 bytes.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(handle.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
}

std::wstring UpdateMarker(const std::wstring& serviceLog)
{
    return serviceLog + L"\\trace.lib";
}

std::wstring PreviewMarker(const std::wstring& install)
{
    // No separator is added here, so install must already end in a backslash, while serviceLog
    // above must not need one.
    return install + L"Shell Extensions\\EnableLogging";
}

std::string SwitchesLine(const std::wstring& serviceLog, const std::wstring& install)
{
    const auto value = [](const std::wstring& key, const wchar_t* name) {
        return WideToUtf8(UserValue(key, name).value_or(L"-"));
    };
    return "debug=" + value(std::wstring(kVersionKey) + L"\\Preferences\\General", L"bLaunchDebugMode") +
           " aip=" + value(std::wstring(kVersionKey) + L"\\plugins\\Tagwise", L"Log") +
           " sign=" + value(std::wstring(kVersionKey) + L"\\plugins\\Quillmark", L"Log") +
           " creator=" + value(kCreatorKey, L"EnableLog") +
           " update=" + (FileSystem::Exists(UpdateMarker(serviceLog)) ? "on" : "off") +
           " preview=" + (FileSystem::Exists(PreviewMarker(install)) ? "on" : "off");
}
