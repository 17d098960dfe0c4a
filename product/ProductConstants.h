#pragma once

// Fixed names and places of the product family, as the installed product defines them.
namespace ProductConstants {

constexpr const wchar_t* EditorUpgradeCode = L"{5B7E31C4-2D90-4E6A-8F13-A0C4D29E7B58}";
constexpr const wchar_t* ReaderUpgradeCode = L"{c3a1f7e2-64b9-4d05-9e8a-1b2f7d6c4e90}";
constexpr const wchar_t* EditorImage = L"KelvoPDFEditor.exe";
constexpr const wchar_t* ReaderImage = L"KelvoPDFReader.exe";

// Machine key of a product is VendorKey + product name; per-user keys start the same way.
constexpr const wchar_t* VendorKey = L"SOFTWARE\\Kelvo Software\\";
constexpr const wchar_t* Wow64VendorKey = L"SOFTWARE\\WOW6432Node\\Kelvo Software\\";
constexpr const wchar_t* UninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const wchar_t* CreatorKey = L"SOFTWARE\\Kelvo Software\\PDF Creator";

// Product code buffers, in wide characters.
constexpr unsigned ProductCodeBufferLength = 260;

} // namespace ProductConstants
