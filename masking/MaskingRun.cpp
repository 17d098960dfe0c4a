#include "masking/MaskingRun.h"

#include "core/TextConversion.h"

MaskingRun::MaskingRun(const std::wstring& userName) : utf8_(WideToUtf8(userName)), utf16_(userName)
{
}

char* MaskingRun::ReadBuffer(std::size_t bytes)
{
    if (bytes > readBytes_) {
        const std::size_t units = (bytes + 1) / sizeof(wchar_t);
        read_.reset(new wchar_t[units]); // left uninitialised: every byte used is read into first
        readBytes_ = units * sizeof(wchar_t);
    }
    return reinterpret_cast<char*>(read_.get());
}
