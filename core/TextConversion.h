#pragma once
#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 with the platform's code-page conversion (no flags); empty in gives empty out.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
