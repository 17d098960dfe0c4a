#pragma once
#include <string>

// Log text with every occurrence of the user's name (case-sensitive) replaced by "***", so that
// paths and error texts in the tool log do not carry it. An empty userName hides nothing.
std::string HideUserName(const std::string& utf8Text, const std::wstring& userName);
std::string HideUserName(const std::wstring& text, const std::wstring& userName);
