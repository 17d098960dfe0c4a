#pragma once
#include "core/UniqueHandle.h"

#include <windows.h>

#include <cstddef>
#include <string>

// Where the command line's lines go: the redirected standard output the program was given, or
// else the console of the process that started it (the program itself has none: it is a
// windowed program). With neither the lines go nowhere.
class ConsoleOutput {
public:
    // Finds the output as described; attaches to the parent's console when there is one.
    ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    void Line(const std::wstring& text);
    // "  done of total files" kept on one console line while it changes; nothing when redirected
    // (a log file would fill with them).
    void Progress(std::size_t done, std::size_t total);

private:
    void Write(const std::wstring& text);
    void EndProgressLine();

    HANDLE output_ = nullptr;   // not owned when it is the standard output
    UniqueFile ownedConsole_;   // the parent's console output, opened by this object
    bool isConsole_ = false;
    bool progressShown_ = false;
};
