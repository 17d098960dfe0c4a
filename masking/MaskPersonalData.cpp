/*
 * Masks a text held in memory, the character type choosing between the UTF-16 and UTF-8 forms of
 * the names.
 */
#include "masking/DataMasking.h"

#include "masking/CaselessNames.h"
#include "masking/rules/TextMasker.h"

std::wstring DataMasking::MaskPersonalData(const std::wstring& text) const
{
    return MaskText<wchar_t>(text, Utf16Names(userName_));
}

std::string DataMasking::MaskPersonalData(const std::string& text) const
{
    return MaskText<char>(text, Utf8Names(userName_));
}
