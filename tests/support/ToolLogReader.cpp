#include "tests/support/ToolLogReader.h"

#include "core/FileSystem.h"
#include "core/ToolLog.h"

namespace {
std::string CurrentLogText()
{
    ToolLog::instance().close();
    const std::wstring log = ToolLog::instance().currentFilePath();
    return FileSystem::Exists(log) ? FileSystem::ReadWholeFile(log) : std::string();
}
} // namespace

std::vector<std::string> ToolLogReader::NewLines()
{
    const std::string text = CurrentLogText();
    std::vector<std::string> lines;
    std::size_t start = read_;
    for (std::size_t end = text.find('\n', start); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    read_ = start;
    return lines;
}

void ToolLogReader::SkipToEnd()
{
    read_ = CurrentLogText().size();
}
