#include "app/UnattendedRun.h"

#include "app/CollectionSteps.h"
#include "app/SingleInstance.h"
#include "app/UnattendedOutputFolder.h"
#include "core/ExceptionText.h"
#include "core/FileSystem.h"
#include "core/FolderZip.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "logs/HiddenUserName.h"
#include "masking/DataMasking.h"
#include "product/ProductConstants.h"
#include "product/ProductInfo.h"

#include <memory>
#include <sstream>

namespace {

// One run of a command: refusals first, then the steps; the first failed step's code is the
// exit code. Owns the logging session and the mark of the running instance.
class UnattendedRun {
public:
    UnattendedRun(const CommandLineRequest& request, ConsoleOutput& console,
                  const LoggingSession::ProductRegInfoFactory& makeProductRegInfo)
        : request_(request), console_(console), makeProductRegInfo_(makeProductRegInfo)
    {
    }

    int Run();

private:
    int Start();
    int SwitchOn();
    int SwitchOff();
    int Collect();
    ErrorCode Pack();

    // Boxes of the dialog become console lines; results are logged as the dialog logs them.
    StepNotices Notices();
    // A result line that is also a failure of the run (its first one gives the exit code).
    LoggingSession::Report Reporter();
    ProgressReport ConsoleProgress();
    void Remember(ErrorCode code);
    int Finish();
    // The dialog's handling of an exception: a log line, and a failure of its own.
    int Failed(const std::exception_ptr& error);

    const CommandLineRequest& request_;
    ConsoleOutput& console_;
    const LoggingSession::ProductRegInfoFactory& makeProductRegInfo_;
    UniqueKernelHandle instanceMapping_;
    std::unique_ptr<LoggingSession> session_;
    std::wstring outputFolder_;
    std::wstring systemInfoText_;
    std::wstring productInfoText_;
    ErrorCode firstFailure_ = Success;
};

void PrintLines(ConsoleOutput& console, const std::wstring& text)
{
    std::wistringstream lines(text);
    for (std::wstring line; std::getline(lines, line);)
        console.Line(line);
}

int UnattendedRun::Run()
{
    switch (request_.command) {
    case ToolCommand::Usage:
        PrintLines(console_, UsageText());
        return ExitSuccess;
    case ToolCommand::NotUnderstood:
        console_.Line(L"Command line not understood: " + request_.whyNotUnderstood);
        PrintLines(console_, UsageText());
        return ExitNotUnderstood;
    default:
        break;
    }
    try {
        if (const int refused = Start(); refused != ExitSuccess)
            return refused;
        switch (request_.command) {
        case ToolCommand::LogsOn: return SwitchOn();
        case ToolCommand::LogsOff: return SwitchOff();
        case ToolCommand::Collect: return Collect();
        default: return ExitNotUnderstood;
        }
    } catch (...) {
        return Failed(std::current_exception());
    }
}

// The dialog's start-up checks, and the product's; nothing is changed before they pass.
int UnattendedRun::Start()
{
    if (request_.command == ToolCommand::Collect) {
        const OutputFolderCheck check = CheckOutputFolder(request_.outFolder, DefaultOutputFolder());
        if (check.folder.empty()) {
            console_.Line(check.whyNot);
            return ExitBadOutputFolder;
        }
        outputFolder_ = check.folder;
    }
    if (!makeProductRegInfo_()->FindProcessIds(ProductConstants::EditorImage).empty()) {
        console_.Line(L"Kelvo PDF Editor has been detected to be running. Please close the Editor before running "
                      L"this tool, otherwise it may cause Debug Mode to fail to enable");
        return ExitEditorRunning;
    }
    if (!ClaimSingleInstance(InstanceSectionName, instanceMapping_)) {
        console_.Line(L"The tool is already open and running, and cannot be opened multiple times.");
        return ExitAlreadyRunning;
    }

    // The tool log starts where the dialog starts it: in the default output folder.
    const ToolLogOperation operation;
    const std::wstring defaultFolder = DefaultOutputFolder();
    try {
        FileSystem::MakeDirectories(defaultFolder);
    } catch (const FileSystem::Error&) {
        console_.Line(L"Create directory failure");
    }
    ToolLog::instance().configure(defaultFolder);

    session_ = std::make_unique<LoggingSession>(makeProductRegInfo_);
    IGetProductRegInfo& product = session_->Product();
    if (product.GetProductType() == ProductTypeNone) {
        console_.Line(L"No Editor has been detected. Please install it and try again");
        return ExitNoProduct;
    }
    product.SetProductType(ProductTypeEditor);
    LogLine(LogLevel::Info) << "unattended run: " << [this] {
        switch (request_.command) {
        case ToolCommand::LogsOn: return request_.components ? "logs on, components" : "logs on";
        case ToolCommand::LogsOff: return "logs off";
        default: return "collect";
        }
    }();
    systemInfoText_ = BuildMachineInfo(*session_, Notices());
    const ErrorCode read = ReadProductInfo(*session_, productInfoText_, Notices());
    if (read == UninstallFailure)
        return ExitNoProduct;
    if (read != Success) {
        Remember(read);
        return Finish();
    }

    if (request_.command == ToolCommand::Collect && !request_.overwrite) {
        const bool clean = IsOutputFolderCleanLogged(outputFolder_, session_->Files().userName);
        if (!clean) {
            console_.Line(L"The log save directory is not empty: collecting may overwrite old log files. Add "
                          L"/overwrite to collect into it anyway.");
            return ExitOutputFolderNotClean;
        }
    }
    return ExitSuccess;
}

int UnattendedRun::SwitchOn()
{
    const ToolLogOperation operation;
    console_.Line(L"Switching the editor's logging on");
    session_->SwitchOn(Reporter());
    if (request_.components) {
        console_.Line(L"Switching the component logs on");
        session_->SwitchComponentLogs(true, Reporter());
    }
    // The switches stay on until a later /logs:off.
    session_->LeaveSwitchesOn();
    return Finish();
}

int UnattendedRun::SwitchOff()
{
    const ToolLogOperation operation;
    session_->TakeOverSwitches(Reporter());
    const std::wstring names = session_->SwitchesOnBefore();
    console_.Line(names.empty() ? std::wstring(L"No log switch was on.") : L"Log switches that were on: " + names);
    console_.Line(L"Switching every log switch off");
    session_->SwitchOff(Reporter());
    return Finish();
}

int UnattendedRun::Collect()
{
    {
        const ToolLogOperation operation;
        console_.Line(L"Output folder: " + outputFolder_);
        try {
            FileSystem::MakeDirectories(outputFolder_);
        } catch (const FileSystem::Error& error) {
            LogLine(LogLevel::Error) << "file sys err: "
                                     << HideUserName(std::string(error.what()), session_->Files().userName);
            Reporter()(L"Create directory failure", CreateDirectoryFailure);
            return Finish();
        }
        ToolLog::instance().configure(outputFolder_);
        session_->Files().SetSavePath(outputFolder_);

        console_.Line(L"Collecting logs, registry settings and the product report");
        const CollectionResult collected = CollectExportAndReport(*session_, outputFolder_, systemInfoText_,
                                                                  productInfoText_, Notices(), ConsoleProgress());
        Remember(collected.firstFailure);
        if (!collected.logsCollected)
            return Finish(); // nothing was collected: the product's logs stay where they are

        if (request_.keep) {
            console_.Line(L"Keeping the editor's old logs (/keep)");
        } else {
            console_.Line(L"Clearing the editor's old logs");
            LogLine(LogLevel::Info) << "begin delete log";
            const ErrorCode cleared = session_->Files().ClearLogs();
            LogLine(LogLevel::Info) << "end delete log";
            if (cleared != Success)
                Notices().result(L"Some log files were not successfully deleted, possibly because the files were "
                                 L"occupied, but it does not affect the use of the editor or tool.",
                                 Success);
            Remember(cleared);
        }

        if (request_.mask) {
            console_.Line(L"Masking personal data");
            const ErrorCode masked =
                DataMasking(session_->Files().userName).MaskFolder(outputFolder_, ConsoleProgress());
            if (masked != Success) {
                Reporter()(L"Data masking failure", masked);
                return Finish(); // an archive of a half-masked folder would carry personal data
            }
        }
    }
    if (request_.zip)
        Remember(Pack());
    return Finish();
}

// The archive beside the folder. The tool log is in the folder: nothing is logged while it is
// packed, nor after a successful packing, so the archive holds the log as the folder keeps it.
ErrorCode UnattendedRun::Pack()
{
    const std::wstring archive = outputFolder_ + L".zip";
    {
        const ToolLogOperation operation;
        LogLine(LogLevel::Info) << "begin zip";
    }
    console_.Line(L"Packing " + archive);
    try {
        PackFolder(outputFolder_, archive, ConsoleProgress());
        return Success;
    } catch (const FileSystem::Error& error) {
        const ToolLogOperation operation;
        LogLine(LogLevel::Error) << "zip err: " << HideUserName(std::string(error.what()), session_->Files().userName);
        console_.Line(L"Packing failed: " + Utf8ToWide(error.what()));
        return FileSystemError;
    }
}

StepNotices UnattendedRun::Notices()
{
    return {[this](const std::wstring& text, ErrorCode code) {
                const std::wstring message = ResultMessageText(text, code);
                console_.Line(message);
                LogLine(LogLevel::Error) << message;
            },
            [this](const std::wstring& text) { console_.Line(text); }};
}

LoggingSession::Report UnattendedRun::Reporter()
{
    return [this](const std::wstring& text, ErrorCode code) {
        Notices().result(text, code);
        Remember(code);
    };
}

ProgressReport UnattendedRun::ConsoleProgress()
{
    return [this](std::size_t done, std::size_t total) { console_.Progress(done, total); };
}

void UnattendedRun::Remember(ErrorCode code)
{
    KeepFirstFailure(firstFailure_, code);
}

int UnattendedRun::Finish()
{
    if (firstFailure_ == Success)
        console_.Line(L"Result: 0, success");
    else
        console_.Line(L"Result: " + std::to_wstring(firstFailure_) + L", " + ErrorMessage(firstFailure_));
    return firstFailure_;
}

int UnattendedRun::Failed(const std::exception_ptr& error)
{
    const ToolLogOperation operation;
    LogLine(LogLevel::Error) << HideUserName(FailedWorkLine(error), session_ ? session_->Files().userName : std::wstring());
    Reporter()(L"Operation failure.", FileSystemError);
    return Finish();
}

} // namespace

int RunUnattended(const CommandLineRequest& request, ConsoleOutput& console,
                  const LoggingSession::ProductRegInfoFactory& makeProductRegInfo)
{
    const int exitCode = UnattendedRun(request, console, makeProductRegInfo).Run();
    // As at the dialog's end: the default output folder goes again when nothing was put there.
    try {
        const std::wstring defaultFolder = DefaultOutputFolder();
        if (FileSystem::IsDirectory(defaultFolder) && FileSystem::ListFolder(defaultFolder).empty())
            FileSystem::RemoveTree(defaultFolder);
    } catch (const FileSystem::Error&) {
        // Only tidying: an empty folder left on the desktop.
    }
    return exitCode;
}
