#include "app/run/ToolRun.h"

#include "app/CollectionSteps.h"
#include "app/SingleInstance.h"
#include "archive/FolderZip.h"
#include "core/ExceptionText.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "logs/HiddenUserName.h"
#include "logs/OutputFolder.h"
#include "logs/PathHelpers.h"
#include "logs/PreviousOutput.h"
#include "masking/LeakCheck.h"
#include "masking/DataMasking.h"
#include "product/GetProductRegInfo.h"
#include "product/ProductConstants.h"
#include "product/ProductInfo.h"
#include "product/ProcessList.h"

namespace {

// Where the lines of a command that collects nothing go: no folder appears on the desktop.
std::wstring SwitchCommandLogFolder(const UserProfile& profile)
{
    const std::wstring temp = UserFolderPath(profile, 1);
    return temp.empty() ? std::wstring() : temp + L"\\KelvoInfoCollectTool";
}

// What /overwrite would remove of folder: what its manifest lists, the manifest and the tool logs.
PreviousOutput SurveyForOverwrite(const std::wstring& folder, const NameForms& userName)
{
    const std::optional<ListedOutput> listed = OutputManifest::ReadListing(folder);
    return SurveyPreviousOutput(folder, listed ? &*listed : nullptr, userName);
}

const char* CommandName(const CommandLineRequest& request)
{
    switch (request.command) {
    case ToolCommand::LogsOn: return request.components ? "logs on, components" : "logs on";
    case ToolCommand::LogsOff: return "logs off";
    default: return "collect";
    }
}

} // namespace

std::wstring RefusalText(RunRefusal refusal)
{
    switch (refusal) {
    case RunRefusal::EditorRunning:
        return L"Kelvo PDF Editor has been detected to be running. Please close the Editor before running this tool, "
               L"otherwise it may cause Debug Mode to fail to enable";
    case RunRefusal::AlreadyRunning: return L"The tool is already open and running, and cannot be opened multiple times.";
    case RunRefusal::NoProduct: return L"No Editor has been detected. Please install it and try again";
    default: return std::wstring();
    }
}

ToolRun::ToolRun(IRunObserver& observer, ProductRegInfoFactory makeProductRegInfo, UserProfile profile)
    : observer_(observer), makeProductRegInfo_(std::move(makeProductRegInfo)), profile_(std::move(profile)),
      defaultOutputFolder_(DefaultOutputFolder(profile_))
{
    if (!makeProductRegInfo_)
        makeProductRegInfo_ = [](const UserProfile& user) { return std::make_unique<GetProductRegInfo>(user.registry); };
}

// The session's own end switches off whatever is still on, failures logged.
ToolRun::~ToolRun() = default;

RunRefusal ToolRun::ClaimStart(bool editorMayRun)
{
    if (!editorMayRun && !FindProcessIds(ProductConstants::EditorImage).empty())
        return RunRefusal::EditorRunning;
    if (!ClaimSingleInstance(InstanceSectionName, instanceMapping_))
        return RunRefusal::AlreadyRunning;
    return RunRefusal::None;
}

RunRefusal ToolRun::Open(const std::wstring& logFolder)
{
    if (logFolder.empty()) {
        ToolLog::instance().hold();
    } else {
        try {
            FileSystem::MakeDirectories(logFolder);
        } catch (const FileSystem::Error&) {
            observer_.Warning(L"Create directory failure");
        }
        ToolLog::instance().configure(logFolder);
    }

    session_ = std::make_unique<LoggingSession>(makeProductRegInfo_, profile_);
    session_->Files().SetSavePath(logFolder);
    IGetProductRegInfo& product = session_->Product();
    if (product.GetProductType() == ProductTypeNone)
        return RunRefusal::NoProduct;
    product.SetProductType(ProductTypeEditor);

    const StepNotices notices{[this](const std::wstring& text, ErrorCode code) { Report(text, code); },
                              [this](const std::wstring& text) { observer_.Warning(text); }};
    systemInfoText_ = BuildMachineInfo(*session_, notices, machineFacts_);
    const ErrorCode read = ReadProductInfo(*session_, productInfoText_, notices, productInfo_);
    manifest_.SetFacts(machineFacts_, productInfo_);
    if (read != Success) {
        Remember(read);
        return RunRefusal::ProductInfoUnreadable;
    }
    return RunRefusal::None;
}

bool ToolRun::EditorRunning()
{
    return session_ && !session_->Product().FindProcessIds(ProductConstants::EditorImage).empty();
}

void ToolRun::UseOutputFolder(const std::wstring& folder)
{
    session_->Files().SetSavePath(folder);
    ToolLog::instance().configure(folder);
}

void ToolRun::SwitchOn()
{
    observer_.StepBegins(RunStep::SwitchOn, std::wstring());
    session_->SwitchOn(Reporter());
}

ErrorCode ToolRun::SwitchComponentLogs(bool on)
{
    if (on)
        observer_.StepBegins(RunStep::SwitchComponents, std::wstring());
    return session_->SwitchComponentLogs(on, Reporter());
}

bool ToolRun::Collect(const std::wstring& folder, bool keepOldLogs)
{
    const StepNotices notices{[this](const std::wstring& text, ErrorCode code) { Report(text, code); },
                              [this](const std::wstring& text) { observer_.Warning(text); }};
    observer_.StepBegins(RunStep::Collect, std::wstring());
    manifest_.Describe(folder, UserName());
    manifest_.BeginUnit("collect");
    CollectedFiles collected;
    std::vector<WrittenFile> written;
    LogLine(LogLevel::Info) << "begin extract log";
    const ErrorCode code = session_->Files().CollectLogs(ToObserver(), &collected);
    LogLine(LogLevel::Info) << "end extract log";
    if (code != Success) {
        Report(L"Extract log failure.", code, WorkUnit::Collect);
        manifest_.RecordCollection(collected, written);
        WriteManifest(code);
        return false; // nothing else is done, and nothing is cleared
    }

    // The unit's own first failure goes into its manifest record; the run keeps its first overall.
    ErrorCode unitFailure = Success;
    const auto remember = [this, &unitFailure](ErrorCode stepResult) {
        KeepFirstFailure(unitFailure, stepResult);
        Remember(stepResult);
    };
    LogLine(LogLevel::Info) << "begin extract reg";
    remember(ExportRegistry(*session_, folder, notices, written));
    LogLine(LogLevel::Info) << "end extract reg";
    LogLine(LogLevel::Info) << "begin update product info";
    remember(ReadProductInfo(*session_, productInfoText_, notices, productInfo_));
    LogLine(LogLevel::Info) << "end update product info";
    LogLine(LogLevel::Info) << "begin save product info";
    remember(SaveProductInfo(folder, systemInfoText_, productInfoText_, notices, written));
    LogLine(LogLevel::Info) << "end save product info";
    observer_.UnitSucceeded(WorkUnit::Collect, folder);

    if (keepOldLogs) {
        observer_.StepBegins(RunStep::KeepOldLogs, std::wstring());
    } else {
        observer_.StepBegins(RunStep::ClearOldLogs, std::wstring());
        LogLine(LogLevel::Info) << "begin delete log";
        const LogFileManager::ClearOutcome cleared = session_->Files().ClearCollectedLogs(collected);
        LogLine(LogLevel::Info) << "end delete log";
        observer_.OldLogsCleared(cleared);
    }
    manifest_.RecordCollection(collected, written);
    WriteManifest(unitFailure);
    return true;
}

ErrorCode ToolRun::ClearOldLogs()
{
    // The output folder's manifest, when there is one, records the clean-up too.
    const std::wstring folder = session_->Files().savePath;
    const bool recorded = FileSystem::IsRegularFile(folder + L"\\" + ManifestName);
    if (recorded) {
        manifest_.Describe(folder, UserName());
        manifest_.BeginUnit("clear");
    }
    const ErrorCode code = session_->Files().ClearLogs();
    if (recorded)
        WriteManifest(code);
    return code;
}

ErrorCode ToolRun::Mask(const std::wstring& folder)
{
    observer_.StepBegins(RunStep::Mask, std::wstring());
    manifest_.Describe(folder, UserName());
    manifest_.BeginUnit("mask");
    MaskedContents masked;
    const ErrorCode code = DataMasking(UserName()).MaskFolder(
        folder, ToObserver(),
        [this, &masked](const std::wstring& path, const MaskCounts& counts,
                        const std::optional<WrittenContent>& written) {
            manifest_.RecordMaskedFile(path, counts);
            if (written)
                masked.files[path] = *written;
        });
    masked.endedBy = FileSystem::Now();
    if (code != Success) {
        Report(L"Data masking failure", code, WorkUnit::Mask);
    } else {
        // What masking left of the user's name, in every file and name of the folder.
        try {
            LeakCheckResult result = CheckForUserName(folder, UserName(), ManifestName, &masked);
            manifest_.RecordLeakCheck(result);
            // The manifest is read too, as it is about to be written (the check's result is in it).
            if (result.checked) {
                if (const std::uint64_t inManifest = CountUserName(manifest_.Text(), UserName())) {
                    result.findings.push_back({folder + L"\\" + ManifestName, false, inManifest, 0});
                    result.total += inManifest;
                    manifest_.RecordLeakCheck(result);
                }
            }
            if (result.checked)
                LogLine(LogLevel::Info) << "leak check: the user name occurs " << result.total << " times in "
                                        << result.findings.size() << " files and names";
            else
                LogLine(LogLevel::Info) << "leak check: the user name is too short to look for";
            observer_.LeakChecked(result);
            lastLeakCheck_ = result;
        } catch (const FileSystem::Error& error) {
            LogLine(LogLevel::Error) << "file sys err: " << HideUserName(std::string(error.what()), UserName());
        }
    }
    WriteManifest(code);
    if (code == Success)
        observer_.UnitSucceeded(WorkUnit::Mask, folder);
    return code;
}

void ToolRun::WriteManifest(int result)
{
    if (manifest_.Folder().empty() || !FileSystem::IsDirectory(manifest_.Folder()))
        return;
    manifest_.EndUnit(result);
    LogLine(LogLevel::Info) << "manifest: " << HideUserName(manifest_.Folder() + L"\\" + ManifestName, UserName());
    try {
        manifest_.Write();
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Error) << "file sys err: " << HideUserName(std::string(error.what()), UserName());
        Report(L"Save manifest error.", WriteFileFailure);
    }
}

void ToolRun::End()
{
    const ToolLogOperation operation;
    // Whatever happens here, the switches below must still be turned off.
    try {
        // Only a run that was opened offered the default folder.
        if (session_ && FileSystem::IsDirectory(defaultOutputFolder_) &&
            FileSystem::ListFolder(defaultOutputFolder_).empty())
            FileSystem::RemoveTree(defaultOutputFolder_);
    } catch (const FileSystem::Error& error) {
        LogLine(LogLevel::Warning) << "delete folder err: " << HideUserName(std::string(error.what()), UserName());
    }
    if (!session_ || !session_->IsOn())
        return; // nothing was switched on, or the end of the Windows session switched it all off

    observer_.SwitchesWereOn(session_->SwitchesOnBefore());
    observer_.StepBegins(RunStep::SwitchOff, std::wstring());
    session_->SwitchOff(Reporter());
}

void ToolRun::EndForWindowsSession()
{
    if (!session_ || !session_->IsOn())
        return;
    const ToolLogOperation operation;
    LogLine(LogLevel::Info) << "session ends: turning all log switches off";
    session_->SwitchOff([](const std::wstring& text, ErrorCode code) {
        LogLine(LogLevel::Error) << ResultMessageText(text, code);
    });
    LogLine(LogLevel::Info) << "session ends: log switches turned off";
}

void ToolRun::Report(const std::wstring& text, ErrorCode code, std::optional<WorkUnit> failedUnit)
{
    const ToolLogOperation operation; // a result closes the log, as its box does
    if (failedUnit)
        observer_.UnitFailed(*failedUnit, text, code);
    else
        observer_.Result(text, code);
    LogLine(LogLevel::Error) << ResultMessageText(text, code);
    Remember(code);
}

LoggingSession::Report ToolRun::Reporter()
{
    return [this](const std::wstring& text, ErrorCode code) { Report(text, code); };
}

ProgressReport ToolRun::ToObserver()
{
    return [this](std::size_t done, std::size_t total) { observer_.Progress(done, total); };
}

ToolRun::CommandOutcome ToolRun::RunCommand(const CommandLineRequest& request, const std::wstring& outputFolder)
{
    CommandOutcome outcome;
    const bool collecting = request.command == ToolCommand::Collect;
    std::vector<std::string> switches = {request.command == ToolCommand::LogsOn    ? "/logs:on"
                                         : request.command == ToolCommand::LogsOff ? "/logs:off"
                                                                                   : "/collect"};
    for (const auto& [given, name] : {std::pair{request.components, "/components"}, std::pair{!request.outFolder.empty(), "/out"},
                                      std::pair{request.overwrite, "/overwrite"}, std::pair{request.keep, "/keep"},
                                      std::pair{request.mask, "/mask"}, std::pair{request.zip, "/zip"}}) {
        if (given)
            switches.push_back(name);
    }
    SetFace("command line", switches);
    // Nothing is written before the checks have passed: the lines wait for the log's folder.
    ToolLog::instance().hold();
    // The editor may stay open while its logs are collected; switching needs it closed.
    outcome.refusal = ClaimStart(collecting);
    if (outcome.refusal != RunRefusal::None) {
        ToolLog::instance().dropHeld();
        return outcome;
    }
    try {
        {
            const ToolLogOperation operation;
            // A collection's log begins in its output folder once that is set up; until then, and
            // for good when the checks refuse, its lines are held.
            outcome.refusal = Open(collecting ? std::wstring() : SwitchCommandLogFolder(profile_));
            if (outcome.refusal == RunRefusal::ProductInfoUnreadable && firstFailure_ == UninstallFailure)
                outcome.refusal = RunRefusal::NoProduct; // registered, but not installed
            if (outcome.refusal == RunRefusal::None) {
                LogLine(LogLevel::Info) << "unattended run: " << CommandName(request);
                if (!profile_.IsRunningUser())
                    LogLine(LogLevel::Info) << "for the user " << profile_.sid;
                if (collecting)
                    outcome.refusal = CheckOutput(request, outputFolder, outcome.refusalDetail);
            }
        }
        if (outcome.refusal != RunRefusal::None) {
            ToolLog::instance().dropHeld();
            return outcome;
        }

        switch (request.command) {
        case ToolCommand::LogsOn: {
            const ToolLogOperation operation;
            SwitchOn();
            if (request.components)
                SwitchComponentLogs(true);
            session_->LeaveSwitchesOn(); // until a later /logs:off
            break;
        }
        case ToolCommand::LogsOff: {
            const ToolLogOperation operation;
            session_->TakeOverSwitches(Reporter()); // End() switches off what an earlier run left on
            break;
        }
        default: {
            outcome.refusal = PrepareOutput(request, outputFolder, outcome.refusalDetail);
            if (outcome.refusal != RunRefusal::None) {
                ToolLog::instance().dropHeld();
                return outcome;
            }
            bool readyToPack = false;
            {
                const ToolLogOperation operation;
                // An archive of a half-masked folder would carry personal data.
                readyToPack = Collect(outputFolder, request.keep) && (!request.mask || Mask(outputFolder) == Success);
            }
            if (lastLeakCheck_) {
                outcome.leakCheckRan = true;
                outcome.leakCheck = *lastLeakCheck_;
                for (const LeakFinding& finding : lastLeakCheck_->findings)
                    outcome.leakFileNames.push_back(manifest_.RelativeName(finding.path));
            }
            if (readyToPack && request.zip) {
                outcome.packFailed = !Pack(outputFolder, outcome);
                outcome.packed = !outcome.packFailed;
            }
            break;
        }
        }
    } catch (...) {
        ReportException(std::current_exception());
    }
    ToolLog::instance().dropHeld();
    End();
    return outcome;
}

RunRefusal ToolRun::CheckOutput(const CommandLineRequest& request, const std::wstring& folder, std::wstring& detail)
{
    try {
        if (!request.overwrite) {
            if (!IsOutputFolderClean(folder)) {
                detail = folder;
                return RunRefusal::OutputNotClean;
            }
        } else {
            detail = SurveyForOverwrite(folder, UserName()).foreign;
            if (!detail.empty())
                return RunRefusal::OutputNotClean;
        }
        const std::wstring archive = folder + L".zip";
        if (request.zip && !request.overwrite && FileSystem::Exists(archive)) {
            detail = archive;
            return RunRefusal::OutputNotClean;
        }
    } catch (const FileSystem::Error& error) {
        detail = Utf8ToWide(error.what());
        return RunRefusal::OutputNotUsable;
    }
    return RunRefusal::None;
}

RunRefusal ToolRun::PrepareOutput(const CommandLineRequest& request, const std::wstring& folder, std::wstring& detail)
{
    try {
        if (request.overwrite) {
            // Looked at again right before the removal: the folder may have changed since the check.
            const PreviousOutput previous = SurveyForOverwrite(folder, UserName());
            if (!previous.foreign.empty()) {
                detail = previous.foreign;
                return RunRefusal::OutputNotClean;
            }
            try {
                RemovePreviousOutput(previous, UserName());
            } catch (const FileSystem::Error& error) {
                detail = Utf8ToWide(error.what()) + L" (nothing was removed)";
                return RunRefusal::OutputNotUsable;
            }
        }
        FileSystem::MakeDirectories(folder);
    } catch (const FileSystem::Error& error) {
        detail = Utf8ToWide(error.what());
        return RunRefusal::OutputNotUsable;
    }
    UseOutputFolder(folder);
    observer_.StepBegins(RunStep::OutputFolder, folder);
    return RunRefusal::None;
}

// The archive beside the folder. The tool log is in the folder: nothing is logged while it is
// packed, nor after a successful packing, so the archive holds the log as the folder keeps it.
bool ToolRun::Pack(const std::wstring& folder, CommandOutcome& outcome)
{
    const std::wstring archive = folder + L".zip";
    {
        const ToolLogOperation operation;
        LogLine(LogLevel::Info) << "begin zip";
    }
    observer_.StepBegins(RunStep::Pack, archive);
    try {
        const PackedArchive packed = PackFolder(folder, archive, ToObserver());
        outcome.archive = archive;
        outcome.archiveSize = packed.size;
        outcome.archiveSha256 = packed.sha256;
        return true;
    } catch (const FileSystem::Error& error) {
        const ToolLogOperation operation;
        LogLine(LogLevel::Error) << "zip err: " << HideUserName(std::string(error.what()), UserName());
        observer_.Warning(L"Packing failed: " + Utf8ToWide(error.what()));
        return false;
    }
}

void ToolRun::ReportException(const std::exception_ptr& error)
{
    const ToolLogOperation operation;
    LogLine(LogLevel::Error) << HideUserName(FailedWorkLine(error), UserName());
    Report(L"Operation failure.", FileSystemError);
}
