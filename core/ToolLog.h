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
    // The forms of the run's user's name: from now on every text a line is given as a value (see
    // LogLine) has them, in any case and wherever they stand, as "***", so that no caller has to
    // hide them from paths and error texts. No forms hide nothing.
    void HideNames(NameForms forms);
    // UTF-8 text with the forms hidden; wide or narrow (UTF-8) text alike.
    std::string Hidden(const std::wstring& text);
    std::string Hidden(const std::string& utf8Text);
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

// A text a line is given that the code does not spell out itself: a path, an error's what(), a
// value read from the system. Narrow text is UTF-8.
class LogValue {
public:
    LogValue(const char* utf8) : narrow_(utf8 ? utf8 : "") {}
    LogValue(std::string utf8) : narrow_(std::move(utf8)) {}
    LogValue(const wchar_t* text) : wide_(text ? text : L""), isWide_(true) {}
    LogValue(std::wstring text) : wide_(std::move(text)), isWide_(true) {}

    // UTF-8, with the run's user's name forms hidden.
    std::string Shown() const;

private:
    std::string narrow_;
    std::wstring wide_;
    bool isWide_ = false;
};

// One statement: fill it with <<, and its line is written when it goes out of scope.
// The code's own words, string literals, are written as they stand. Every other text is a value,
// written in UTF-8 with the run's user's name forms hidden wherever they stand in it (a log file
// may be named after its user: jdoe_notes.log); the literals keep a word that holds a form
// ("keyroot" for a user named root).
class LogLine {
public:
    explicit LogLine(LogLevel lineLevel) : level(lineLevel) {}
    ~LogLine();

    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    // A literal binds here as it is; a pointer, a string or wide text only through LogValue.
    template <std::size_t Size>
    LogLine& operator<<(const char (&words)[Size])
    {
        text << words;
        return *this;
    }
    LogLine& operator<<(const LogValue& value);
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
