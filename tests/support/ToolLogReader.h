#pragma once
#include "core/NameForms.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The tool log as tests read it, whichever folder it is configured to: the lines written since
// the last look, without their line ends. Reading closes the log first, so every line written so
// far is on disk; the next line reopens it.
class ToolLogReader {
public:
    // Lines written since the last call (or since SkipToEnd or Clear).
    std::vector<std::string> NewLines();
    // The next NewLines starts after what the file holds now.
    void SkipToEnd();
    // Deletes the current file: the lines that follow start a new one.
    void Clear();
    // The current file's bytes as they are (empty when there is no file).
    static std::string FileText();

private:
    std::size_t read_ = 0;
};

// The tool log sent to a fresh folder of its own for the object's lifetime, and read. Create it
// before anything logs: a log without a folder writes to the root of the current drive.
class PrivateToolLog : public ToolLogReader {
public:
    PrivateToolLog();
    ~PrivateToolLog(); // hides no names any more
    // Hides the user's name forms in what is logged, as a run does for its user.
    void HideNames(const NameForms& names);
    PrivateToolLog(const PrivateToolLog&) = delete;
    PrivateToolLog& operator=(const PrivateToolLog&) = delete;

private:
    TempFolder folder_;
};

// How many lines hold text. Each line is searched with its line end, "\n", so a text ending in
// "\n" matches only at the end of a line: "[WARNING] reg:\n" finds that line with nothing after it.
std::size_t CountContaining(const std::vector<std::string>& lines, const std::string& text);

// Checks that exactly `expected` lines hold text, or without `expected` that at least one does.
// The message lists every line read, so a failing check explains itself:
//   EXPECT_TRUE(LinesContaining(lines, "[ERROR] file sys err: ", 1));
testing::AssertionResult LinesContaining(const std::vector<std::string>& lines, const std::string& text,
                                         std::size_t expected);
testing::AssertionResult LinesContaining(const std::vector<std::string>& lines, const std::string& text);
