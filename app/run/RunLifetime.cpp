/*
 * Holds what lasts for a whole run: the instance marks, the logging session and the final
 * switch-off. ClaimStart comes first, then Open creates the session and puts it into the context,
 * and one of the two ends switches off what is on. Until Open has run there is no session, and
 * both the editor query and the ends allow for that.
 */
#include "app/run/RunLifetime.h"

#include "app/EditorCheck.h"
#include "app/SingleInstance.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ToolLog.h"
#include "logs/OutputFolder.h"
#include "product/GetProductRegInfo.h"
#include "product/ProcessList.h"
#include "product/ProductConstants.h"

// ownAccounts_ must stay declared before accounts_ in the class: members are initialised in
// declaration order, and accounts_ may refer to the object ownAccounts_ holds. When the caller
// gives accounts, ownAccounts_ stays null and the caller's object must outlive this one.
RunLifetime::RunLifetime(RunContext& context, ProductRegInfoFactory makeProductRegInfo, AccountFacts* accounts)
    : context_(context), makeProductRegInfo_(std::move(makeProductRegInfo)),
      ownAccounts_(accounts ? nullptr : SystemAccountFacts()), accounts_(accounts ? *accounts : *ownAccounts_),
      defaultOutputFolder_(DefaultOutputFolder(context_.profile))
{
    if (!makeProductRegInfo_)
        makeProductRegInfo_ = [](const UserProfile& user) { return std::make_unique<GetProductRegInfo>(user.registry); };
}

RunLifetime::~RunLifetime()
{
    // The context outlives this object, so its pointer is cleared before the session is destroyed.
    context_.session = nullptr;
}

RunRefusal RunLifetime::ClaimStart(bool editorMayRun)
{
    // Checked before a mark is claimed, so a refusal for the editor leaves none behind. The
    // process list is asked directly because no session exists yet.
    if (!editorMayRun &&
        !EditorsOfRunSession(FindProcessIds(ProductConstants::EditorImage), accounts_, context_.profile).empty())
        return RunRefusal::EditorRunning;
    // The machine-wide mark, which may be waited for, is tried only after the session's own mark
    // was obtained.
    if (!ClaimSingleInstance(InstanceSectionName, instanceMapping_) || !machineWideMark_.Claim())
        return RunRefusal::AlreadyRunning;
    return RunRefusal::None;
}

bool RunLifetime::EditorRunning()
{
    return session_ && !EditorsOfRunSession(session_->Exclusive()->FindProcessIds(ProductConstants::EditorImage),
                                            accounts_, context_.profile)
                             .empty();
}

void RunLifetime::Open(const std::wstring& logFolder)
{
    if (logFolder.empty()) {
        ToolLog::instance().hold();
    } else {
        try {
            FileSystem::MakeDirectories(logFolder);
        } catch (const FileSystem::Error&) {
            // The run goes on, and the log is still configured for this folder.
            context_.observer.Warning(L"Create directory failure");
        }
        ToolLog::instance().configure(logFolder);
    }
    session_ = std::make_unique<LoggingSession>(makeProductRegInfo_, context_.profile);
    // An empty logFolder is set here too; UseOutputFolder replaces it once the output folder is
    // known.
    session_->Files().SetSavePath(logFolder);
    context_.session = session_.get();
}

void RunLifetime::End()
{
    const ToolLogOperation operation;
    // Whatever happens here, the switches below must still be turned off.
    try {
        // Only a run that was opened offered the default folder.
        if (session_ && FileSystem::IsDirectory(defaultOutputFolder_) &&
            FileSystem::ListFolder(defaultOutputFolder_).empty())
            FileSystem::RemoveTree(defaultOutputFolder_);
    } catch (const FileSystem::Error& error) {
        // Leaving the folder behind is harmless to the run, so it is logged and the switch-off
        // follows.
        LogLine(LogLevel::Warning) << "delete folder err: " << error.what();
    }
    if (!session_ || !session_->IsOn())
        return; // nothing was switched on, or the end of the Windows session switched it all off

    context_.observer.SwitchesWereOn(session_->SwitchesOnBefore());
    context_.observer.StepBegins(RunStep::SwitchOff, std::wstring());
    // Failures here go through Report and can still become the run's first failure, so that code
    // is final only after this call.
    session_->SwitchOff(context_.Reporter());
}

void RunLifetime::EndForWindowsSession()
{
    if (!session_ || !session_->IsOn())
        return;
    const ToolLogOperation operation;
    LogLine(LogLevel::Info) << "session ends: turning all log switches off";
    // Unlike in End, the callback bypasses the context: the observer is not called and the first
    // failure stays as it was.
    session_->SwitchOff([](const std::wstring& text, ErrorCode code) {
        LogLine(LogLevel::Error) << ResultMessageText(text, code);
    });
    LogLine(LogLevel::Info) << "session ends: log switches turned off";
}
