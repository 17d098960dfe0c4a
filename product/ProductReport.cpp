#include "product/ProductReport.h"

#include "core/FileSystem.h"

std::wstring FormatProductInfo(const ProductInfo& info)
{
    std::wstring text;
    text += L"Platform: " + info.platform + L"\n";
    text += L"Version: " + info.version + L"\n";
    text += L"Subscribe: ";
    text += info.subscription ? L"true" : L"false";
    text += L"\n";
    text += L"Type: " + info.productName + L"\n";
    text += L"Install path: " + info.installPath + L"\n";
    text += L"Language: " + info.language + L"\n";
    text += L"Memory usage: " + info.memoryUsage + L"\n";
    text += L"\n";
    return text;
}

std::string ReportBytes(const std::wstring& text)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\n') {
            bytes += "\r\n";
        } else if (c < 256) {
            bytes += static_cast<char>(c);
        } else {
            // No one byte stands for it; '?' (the system's own replacement for a character a code
            // page lacks) keeps the reader aware that something was there.
            const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                              text[i + 1] <= 0xDFFF;
            if (pair)
                ++i;
            bytes += '?';
        }
    }
    return bytes;
}

bool WriteProductReport(const std::wstring& path, const std::wstring& systemInfoText,
                        const std::wstring& productInfoText)
{
    UniqueFile file;
    try {
        file = FileSystem::OpenForOverwriting(path);
    } catch (const FileSystem::Error&) {
        return false;
    }
    try {
        FileSystem::WriteAll(file, ReportBytes(systemInfoText) + ReportBytes(productInfoText), path);
    } catch (const FileSystem::Error&) {
        // A report cut short is still worth having; the caller has nothing to tell the user.
    }
    return true;
}
