#pragma once
#include "core/NameForms.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>

enum class LogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3, Critical = 4 };

// The tool's own dated log: "toollog_<date>.log" in the output folder, UTF-8, one line per
// statement. The file is opened lazily by the first line of an operation and closed at its end.
class ToolLog {
public:
    static ToolLog& instance();

    // Sets the folder (creating it and its parents); an already open file stays in use. Lines
    // held until now are written there first.
    void configure(const std::wstring& folder);
    // Keeps the lines from now on in memory until configure() gives them their folder (a run
    // whose folder may only be made once its checks have passed), or dropHeld() forgets them.
    void hold();
    void dropHeld();
    // The forms of the run's user's name: every line written from now on has them, in any case,
    // as "***" where they stand as a whole name (a path's folder, a word of an error text), so
    // that no caller has to hide them from paths and error texts. No forms hide nothing.
    void HideNames(NameForms forms);
    void write(LogLevel level, const std::string& text);
    void close();

    // The file a line written now would go to: directory + "/toollog_" + today + ".log", or
    // \toollog_<today>.log (the root of the current drive) while no folder is set.
    std::wstring currentFilePath() const;

    ToolLog(const ToolLog&) = delete;
    ToolLog& operator=(const ToolLog&) = delete;

private:
    ToolLog() = default;
    std::FILE* openFile();

    struct FileCloser {
        void operator()(std::FILE* handle) const noexcept { std::fclose(handle); }
    };

    std::wstring directory;
    std::optional<std::string> held; // present while lines are held
    NameForms hiddenNames;
    // Absent: not opened since start or since close. Present but null: the open failed, and
    // lines are dropped until the next close.
    std::optional<std::unique_ptr<std::FILE, FileCloser>> file;
    std::mutex lineMutex;
};

// One operation of the tool (the start, a click, a box): the tool log's file is closed when it
// ends, however it ends, so the next line opens it again (another program may read or move it
// meanwhile).
class ToolLogOperation {
public:
    ToolLogOperation() = default;
    ~ToolLogOperation() { ToolLog::instance().close(); }
    ToolLogOperation(const ToolLogOperation&) = delete;
    ToolLogOperation& operator=(const ToolLogOperation&) = delete;
};

// One statement: fill it with <<, and its line is written when it goes out of scope.
// Narrow text is taken as it is (ASCII literals), wide text is converted to UTF-8.
class LogLine {
public:
    explicit LogLine(LogLevel lineLevel) : level(lineLevel) {}
    ~LogLine();

    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    LogLine& operator<<(const char* value);
    LogLine& operator<<(const std::string& value);
    LogLine& operator<<(const wchar_t* value);
    LogLine& operator<<(const std::wstring& value);
    LogLine& operator<<(char value);

    template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number>>>
    LogLine& operator<<(Number value)
    {
        text << value;
        return *this;
    }

private:
    LogLevel level;
    std::ostringstream text;
};
