#include "tests/masking/MaskingFixture.h"

#include "core/UniqueHandle.h"

#include <windows.h>

MaskingFixture::MaskingFixture()
{
    manager_.userName = UserName;
    ToolLog::instance().configure(logFolder_.path());
    ToolLog::instance().close();
    const std::wstring log = ToolLog::instance().currentFilePath();
    toolLogRead_ = FileSystem::Exists(log) ? FileSystem::ReadWholeFile(log).size() : 0;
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

std::vector<std::string> MaskingFixture::NewToolLogLines()
{
    ToolLog::instance().close();
    const std::wstring log = ToolLog::instance().currentFilePath();
    std::vector<std::string> lines;
    if (!FileSystem::Exists(log))
        return lines;
    const std::string text = FileSystem::ReadWholeFile(log);
    std::size_t start = toolLogRead_;
    for (std::size_t end = text.find('\n', start); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    toolLogRead_ = start;
    return lines;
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

