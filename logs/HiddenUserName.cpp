#include "logs/HiddenUserName.h"

#include "core/ReplaceAll.h"
#include "core/TextConversion.h"

std::string HideUserName(const std::string& utf8Text, const std::wstring& userName)
{
    return ReplaceAll(utf8Text, WideToUtf8(userName), "***");
}

std::string HideUserName(const std::wstring& text, const std::wstring& userName)
{
    return HideUserName(WideToUtf8(text), userName);
}
