#include "core/ToolLog.h"

#include "core/FileSystem.h"
#include "core/TextConversion.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <iostream>

namespace {

const char* LevelText(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Critical: return "CRITICAL";
    }
    return "";
}

std::tm LocalTime(std::time_t seconds)
{
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
}

std::string FormatTime(const std::tm& local, const char* format)
{
    char buffer[64] = {};
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

} // namespace

ToolLog& ToolLog::instance()
{
    static ToolLog log; // thread-safe one-time construction
    return log;
}

void ToolLog::configure(const std::wstring& folder)
{
    {
        // A worker thread may be writing a line that reads the folder.
        std::lock_guard<std::mutex> lock(lineMutex);
        directory = folder;
    }
    if (!folder.empty()) {
        try {
            FileSystem::MakeDirectories(folder);
        } catch (const FileSystem::Error&) {
            std::wcerr << "Failed to create log directory: " << folder << std::endl;
        }
    }
    std::lock_guard<std::mutex> lock(lineMutex);
    if (!held)
        return;
    const std::string lines = std::move(*held);
    held.reset();
    if (std::FILE* handle = openFile()) {
        std::fwrite(lines.data(), 1, lines.size(), handle);
        std::fflush(handle);
    }
}

void ToolLog::hold()
{
    std::lock_guard<std::mutex> lock(lineMutex);
    if (!held)
        held.emplace();
}

void ToolLog::HideNames(NameForms forms)
{
    std::lock_guard<std::mutex> lock(lineMutex);
    hiddenNames = std::move(forms);
}

std::string ToolLog::Hidden(const std::wstring& text)
{
    NameForms forms;
    {
        std::lock_guard<std::mutex> lock(lineMutex);
        forms = hiddenNames;
    }
    return WideToUtf8(ReplaceNameForms(text, forms, L"***"));
}

std::string ToolLog::Hidden(const std::string& utf8Text)
{
    {
        std::lock_guard<std::mutex> lock(lineMutex);
        if (hiddenNames.empty())
            return utf8Text; // as it was given, even where it is not valid UTF-8
    }
    return Hidden(Utf8ToWide(utf8Text));
}

void ToolLog::dropHeld()
{
    std::lock_guard<std::mutex> lock(lineMutex);
    held.reset();
}

std::wstring ToolLog::currentFilePath() const
{
    const std::tm today = LocalTime(std::time(nullptr));
    // Without a folder the lines go to the root of the current drive. Written with a backslash:
    // Windows reads "/x" the same way, but Wine takes it as a path of the Linux root.
    const std::wstring folder = directory.empty() ? L"\\" : directory + L"/";
    return folder + L"toollog_" + Utf8ToWide(FormatTime(today, "%Y-%m-%d")) + L".log";
}

std::FILE* ToolLog::openFile()
{
    if (!file) {
        // Text mode: each "\n" reaches the disk as CR LF; append keeps the day's earlier runs.
        // Through the "\\?\" form: an output folder near the old path limit would lose its log.
        file.emplace(_wfopen(FileSystem::LongPath(currentFilePath()).c_str(), L"a"));
    }
    return file->get();
}

void ToolLog::write(LogLevel level, const std::string& text)
{
    if (text.empty())
        return;
    std::lock_guard<std::mutex> lock(lineMutex);

    // 100-nanosecond ticks since 1970-01-01 UTC.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    const std::time_t seconds = static_cast<std::time_t>(ticks / 10000000);
    const int milliseconds = static_cast<int>((ticks / 10000) % 1000);

    char millisecondText[8];
    std::snprintf(millisecondText, sizeof millisecondText, "%03d", milliseconds);
    const std::string line = "[" + FormatTime(LocalTime(seconds), "%Y-%m-%d %H:%M:%S") + "." + millisecondText +
                             "] [" + LevelText(level) + "] " + text + "\n";

    if (held) {
        *held += line;
        return;
    }
    std::FILE* handle = openFile();
    if (handle) {
        std::fwrite(line.data(), 1, line.size(), handle);
        std::fflush(handle);
    }
}

void ToolLog::close()
{
    // Long steps write from a worker thread while the window's thread may end an operation:
    // the file must not be released under a line being written.
    std::lock_guard<std::mutex> lock(lineMutex);
    if (file && *file)
        std::fflush(file->get());
    file.reset();
}

LogLine::~LogLine()
{
    ToolLog::instance().write(level, text.str());
}

std::string LogValue::Shown() const
{
    return isWide_ ? ToolLog::instance().Hidden(wide_) : ToolLog::instance().Hidden(narrow_);
}

LogLine& LogLine::operator<<(const LogValue& value)
{
    text << value.Shown();
    return *this;
}

LogLine& LogLine::operator<<(char value)
{
    text << value;
    return *this;
}
