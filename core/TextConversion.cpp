/*
 * Converts in two calls: the first, given no buffer, returns the length needed, and the second
 * fills a string of that size. Lengths are passed explicitly, so embedded nulls are converted and
 * no terminator is counted.
 */
#include "core/TextConversion.h"

#include <windows.h>

#include <limits>
#include <stdexcept>

namespace {
// The system calls take int lengths, so a larger size throws instead of being narrowed.
int CheckedLength(std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("text too long to convert");
    return static_cast<int>(size);
}
} // namespace

std::wstring Utf8ToWide(std::string_view text)
{
    // The system call treats a zero length as an error.
    if (text.empty())
        return {};
    const int inLength = CheckedLength(text.size());
    const int outLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(outLength), L'\0');
    if (outLength > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, result.data(), outLength);
    return result;
}

std::string WideToUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int inLength = CheckedLength(text.size());
    const int outLength = WideCharToMultiByte(CP_UTF8, 0, text.data(), inLength, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(outLength), '\0');
    if (outLength > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), inLength, result.data(), outLength, nullptr, nullptr);
    return result;
}
