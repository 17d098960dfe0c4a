#include "core/TextConversion.h"
#include "logs/LogFileManager.h"
#include "masking/rules/TextMasker.h"

std::wstring LogFileManager::MaskPersonalData(const std::wstring& text)
{
    return MaskText<wchar_t>(text, userName);
}

std::string LogFileManager::MaskPersonalData(const std::string& text)
{
    return MaskText<char>(text, WideToUtf8(userName));
}
