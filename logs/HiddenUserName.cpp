/*
 * Masks the user's name in wide text and returns UTF-8, widening UTF-8 input first.
 */
#include "logs/HiddenUserName.h"

#include "core/TextConversion.h"

std::string HideUserName(const std::string& utf8Text, const NameForms& userName)
{
    // Without forms the text skips both conversions.
    if (userName.empty())
        return utf8Text;
    return HideUserName(Utf8ToWide(utf8Text), userName);
}

std::string HideUserName(const std::wstring& text, const NameForms& userName)
{
    return WideToUtf8(ReplaceNameForms(text, userName, L"***"));
}
