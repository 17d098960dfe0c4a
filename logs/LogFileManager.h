#pragma once
#include "core/ErrorCode.h"
#include "core/Progress.h"
#include "core/UserProfile.h"
#include "logs/CollectedFiles.h"
#include "logs/LogSource.h"
#include "product/SharedProductRegInfo.h"

#include <string>
#include <vector>

// Whether a file log switch was on when the run began: recorded once, read when the run ends.
enum class SwitchAtStart { NotRecorded, WasOn, WasOff };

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
    const std::wstring& SavePath() const { return savePath_; }
    // The profile's name forms: what log lines and masking hide.
    const NameForms& UserName() const { return profile_.names; }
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

    // --- collection (logs/LogFileManager.cpp: the table walked into a plan, logs/CollectionPlan,
    // which then runs, logs/CollectionRun)
    // Each file tried is reported as done of the plan's total (on the calling thread). What was
    // and was not copied is recorded in collected, when given, for the manifest and the clean-up.
    ErrorCode CollectLogs(const ProgressReport& progress = ProgressReport(), CollectedFiles* collected = nullptr);

    // --- clean-up (logs/ClearLogs.cpp)
    // Deletes the product's old logs, all of them.
    ErrorCode ClearLogs();
    // The clean-up right after a collection, of the rows it collected: a file the collection
    // takes is deleted only when its copy is in the output and it was not written since; the
    // others stay (each logged).
    struct ClearOutcome {
        ErrorCode code = Success;  // FileSystemError when something could not be deleted
        std::size_t kept = 0;      // files kept because they were not collected
    };
    // The clean-up of each row is added to collected's record of it.
    ClearOutcome ClearCollectedLogs(CollectedFiles& collected);
    bool DeleteFolderTree(const std::wstring& folder);
    void DeleteLogFile(const std::wstring& path);

private:
    // The file markers of the two switches.
    std::wstring UpdateLogMarker();
    std::wstring PreviewLogMarker();

    UserProfile profile_;
    std::wstring savePath_;
    SharedProductRegInfo regInfo_; // each call under the session's lock
    SwitchAtStart updateLogAtStart_ = SwitchAtStart::NotRecorded;
    SwitchAtStart previewLogAtStart_ = SwitchAtStart::NotRecorded;
};

// 1: the profile's Temp folder (for the running user AppData root + "\Local\Temp"); anything else:
// its Desktop folder. Empty when the system could not say.
std::wstring UserFolderPath(const UserProfile& profile, int which);
