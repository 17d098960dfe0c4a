#pragma once
#include <cstdint>
#include <string>

// How one row of the log source table is collected and cleared.
enum LogSourceKind : std::int32_t {
    WholeFolder = 0,
    LogFilesInFolder = 1,
    TextFilesInFolder = 2,
    SingleFile = 3,
    CrashReportFolder = 4,
    FilesByNamePart = 5,
    MacroFolder = 6,
};

// One place where the product writes logs, and the output sub-folder that receives it.
struct LogSource {
    std::wstring path;
    LogSourceKind kind = WholeFolder;
    std::wstring category;
};
