/*
 * Reads the log file of the one ToolLog instance and checks what it holds. A reader remembers a
 * byte position, and NewLines moves it past the complete lines it returns. PrivateToolLog points
 * the shared instance at its own folder, so two of them alive at once would redirect each other's
 * lines.
 */
#include "tests/support/ToolLogReader.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ToolLog.h"

#include <algorithm>

std::string ToolLogReader::FileText()
{
    ToolLog::instance().close();
    const std::wstring log = ToolLog::instance().currentFilePath();
    return FileSystem::Exists(log) ? FileSystem::ReadWholeFile(log) : std::string();
}

std::vector<std::string> ToolLogReader::NewLines()
{
    const std::string text = FileText();
    std::vector<std::string> lines;
    // If the file is now shorter than the remembered position, reading starts at its end.
    std::size_t start = std::min(read_, text.size());
    for (std::size_t end = text.find('\n', start); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    // A last line without "\n" is not returned yet: for "a\r\nbc" the result is "a" and the
    // position becomes 3, so "bc" comes whole in a later call.
    read_ = start;
    return lines;
}

void ToolLogReader::SkipToEnd()
{
    read_ = FileText().size();
}

void ToolLogReader::Clear()
{
    ToolLog::instance().close();
    FileSystem::RemoveFile(ToolLog::instance().currentFilePath());
    read_ = 0;
}

PrivateToolLog::PrivateToolLog()
{
    ToolLog::instance().close();
    ToolLog::instance().configure(folder_.path());
}

PrivateToolLog::~PrivateToolLog()
{
    // Runs before folder_ is destroyed, so the log file is closed when its folder is deleted.
    ToolLog::instance().close();
    ToolLog::instance().HideNames(NameForms());
}

void PrivateToolLog::HideNames(const NameForms& names)
{
    ToolLog::instance().HideNames(names);
}

// Counts lines, not occurrences: a line that holds the text twice counts once.
std::size_t CountContaining(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return (line + '\n').find(text) != std::string::npos;
    }));
}

namespace {
testing::AssertionResult CheckedCount(const std::vector<std::string>& lines, const std::string& text, bool passed,
                                      std::size_t found, const std::string& expected)
{
    testing::AssertionResult result = passed ? testing::AssertionSuccess() : testing::AssertionFailure();
    result << found << " line(s) hold \"" << text << "\", expected " << expected << "; the tool log read:";
    for (const std::string& line : lines)
        result << "\n    " << line;
    if (lines.empty())
        result << " (no lines)";
    return result;
}
} // namespace

// An expected count of 0 checks that no line holds the text.
testing::AssertionResult LinesContaining(const std::vector<std::string>& lines, const std::string& text,
                                         std::size_t expected)
{
    const std::size_t found = CountContaining(lines, text);
    return CheckedCount(lines, text, found == expected, found, std::to_string(expected));
}

testing::AssertionResult LinesContaining(const std::vector<std::string>& lines, const std::string& text)
{
    const std::size_t found = CountContaining(lines, text);
    return CheckedCount(lines, text, found > 0, found, "at least 1");
}
