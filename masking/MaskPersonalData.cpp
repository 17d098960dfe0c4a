#include "masking/DataMasking.h"

#include "core/TextConversion.h"
#include "masking/rules/TextMasker.h"

std::wstring DataMasking::MaskPersonalData(const std::wstring& text) const
{
    return MaskText<wchar_t>(text, userName_);
}

std::string DataMasking::MaskPersonalData(const std::string& text) const
{
    return MaskText<char>(text, WideToUtf8(userName_));
}
