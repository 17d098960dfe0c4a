#pragma once
#include "core/ErrorCode.h"
#include "core/Progress.h"
#include "core/UserProfile.h"
#include "logs/CollectedFiles.h"
#include "logs/LogSource.h"
#include "product/SharedProductRegInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// The object through which all file work on the product's logs runs: the file log switches,
// the log source table, collection and clean-up. The run's logging session (app/LoggingSession)
// owns exactly one; regInfo is borrowed from it and outlives it.
class LogFileManager {
public:
    // profile: whose logs these are (its folders and name forms).
    LogFileManager(SharedProductRegInfo regInfo, UserProfile profile);
    LogFileManager(const LogFileManager&) = delete;
    LogFileManager& operator=(const LogFileManager&) = delete;

    // --- folders and save path (logs/LogFileManager.cpp)
    void SetSavePath(const std::wstring& path);
    std::wstring RoamingProductFolder(const std::wstring& sub);
    std::wstring ServiceLogFolder();

    // --- file log switches (logs/FileLogSwitches.cpp)
    ErrorCode RecordUpdateLogState();
    ErrorCode RecordPreviewLogState();
    ErrorCode SetUpdateLog(bool on);
    ErrorCode SetPreviewLog(bool on);
    bool IsUpdateLogOn();
    bool IsPreviewLogOn();
    ErrorCode CloseFileLogSwitches();
    std::wstring GetFileLogSwitchesOnAtStart();

    // --- log source table (logs/LogSourceTable.cpp)
    std::vector<LogSource> BuildLogSources();

    // --- collection (logs/CollectLogs.cpp)
    // With progress, the files are counted first and each copied one is reported as done of the
    // total (on the calling thread). With collected, what was and was not copied is recorded
    // there for the clean-up that follows.
    ErrorCode CollectLogs(const ProgressReport& progress = ProgressReport(), CollectedFiles* collected = nullptr);

    // --- clean-up (logs/ClearLogs.cpp)
    // Deletes the product's old logs, all of them.
    ErrorCode ClearLogs();
    // The clean-up right after a collection: a file the collection takes is deleted only when
    // its copy is in the output and it was not written since; the others stay (each logged).
    struct ClearOutcome {
        ErrorCode code = Success;  // FileSystemError when something could not be deleted
        std::size_t kept = 0;      // files kept because they were not collected
    };
    // The clean-up of each row is added to collected's record of it.
    ClearOutcome ClearCollectedLogs(CollectedFiles& collected);
    bool DeleteFolderTree(const std::wstring& folder);
    void DeleteLogFile(const std::wstring& path);

    UserProfile profile;
    NameForms userName; // the profile's name forms: what log lines and masking hide
    std::wstring savePath;
    SharedProductRegInfo regInfo; // each call under the session's lock
    // -1 not recorded, 0 was on, 1 was off: odd but kept, the dialog reads these values.
    std::int32_t updateLogWasOff = -1;
    std::int32_t previewLogWasOff = -1;
};

// 1: the profile's Temp folder (for the running user AppData root + "\Local\Temp"); anything else:
// its Desktop folder. Empty when the system could not say.
std::wstring UserFolderPath(const UserProfile& profile, int which);
