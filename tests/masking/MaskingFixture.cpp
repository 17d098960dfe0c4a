#include "tests/masking/MaskingFixture.h"

#include "core/UniqueHandle.h"

#include <windows.h>

MaskingFixture::MaskingFixture()
{
    ToolLog::instance().configure(logFolder_.path());
    toolLog_.SkipToEnd();
}

MaskingFixture::~MaskingFixture()
{
    ToolLog::instance().close();
}

std::vector<std::wstring> MaskingFixture::Names(const std::wstring& relative) const
{
    std::vector<std::wstring> names;
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(relative.empty() ? folder_.path() : Path(relative)))
        names.push_back(entry.name);
    return names;
}


std::string Utf16Bytes(const std::string& ascii)
{
    std::string bytes;
    for (const char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

