#pragma once
#include <string>
#include <vector>

// Reads the lines the tool log file gained since the last look, without their line ends.
class ToolLogReader {
public:
    // Lines written since the last call (or since SkipToEnd); closes the log first, so every
    // line written so far is on disk.
    std::vector<std::string> NewLines();
    // Forgets what the file holds now: the next NewLines starts after it.
    void SkipToEnd();

private:
    std::size_t read_ = 0;
};
