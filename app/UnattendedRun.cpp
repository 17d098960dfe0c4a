/*
 * Carries out one command line request and returns the exit code, writing its progress as console
 * lines. Usage and a request that was not understood end at once; the others pass through the
 * choice of profile, for a collect the check of the output folder, and then ToolRun, which reports
 * its steps back through the observer. The first stage that refuses ends the run with its own
 * code, so the order of the stages decides which reason the user sees. The observer keeps the
 * warnings it prints, and with /json they join the outcome in one last line.
 */
#include "app/UnattendedRun.h"

#include "app/ProfileChoice.h"
#include "app/run/ToolRun.h"
#include "core/TextConversion.h"
#include "logs/LogFileManager.h"
#include "logs/OutputFolder.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace {

// Each \n ends a line, so a text that ends in \n gives no extra empty line, while an empty line in
// the middle is printed. An empty text prints nothing.
void PrintLines(ConsoleOutput& console, const std::wstring& text)
{
    std::wistringstream lines(text);
    for (std::wstring line; std::getline(lines, line);)
        console.Line(line);
}

// The command line's face of a run: each step a line, results and warnings as lines, progress
// on the console's one changing line.
class ConsoleRunObserver : public IRunObserver {
public:
    explicit ConsoleRunObserver(ConsoleOutput& console) : console_(console) {}

    void StepBegins(RunStep step, const std::wstring& detail) override
    {
        switch (step) {
        case RunStep::OutputFolder: console_.Line(L"Output folder: " + detail); break;
        case RunStep::SwitchOn: console_.Line(L"Switching the editor's logging on"); break;
        case RunStep::SwitchComponents: console_.Line(L"Switching the component logs on"); break;
        case RunStep::SwitchOff: console_.Line(L"Switching every log switch off"); break;
        case RunStep::Collect: console_.Line(L"Collecting logs, registry settings and the product report"); break;
        case RunStep::ClearOldLogs: console_.Line(L"Clearing the editor's old logs"); break;
        case RunStep::KeepOldLogs: console_.Line(L"Keeping the editor's old logs (/keep)"); break;
        case RunStep::Mask: console_.Line(L"Masking personal data"); break;
        case RunStep::Pack: console_.Line(L"Packing " + detail); break;
        }
    }
    // Results are printed but not kept: the summary carries only the code of the first failed
    // step, not these texts.
    void Result(const std::wstring& text, ErrorCode code) override { console_.Line(ResultMessageText(text, code)); }
    void Warning(const std::wstring& text) override
    {
        console_.Line(text);
        warnings.push_back(text);
    }
    void Progress(std::size_t done, std::size_t total) override { console_.Progress(done, total); }
    // The two conditions are independent, so one clearing can give both warnings.
    void OldLogsCleared(const LogFileManager::ClearOutcome& outcome) override
    {
        // Warnings only: the run still succeeded.
        if (outcome.code != Success)
            Warning(L"Some log files were not successfully deleted, possibly because the files were occupied, but it "
                    L"does not affect the use of the editor or tool.");
        if (outcome.kept != 0)
            Warning(L"Warning: " + std::to_wstring(outcome.kept) +
                    L" old log files were kept because they are not in the output folder as they are now; the tool "
                    L"log names them");
    }
    void SwitchesWereOn(const std::wstring& names) override
    {
        console_.Line(names.empty() ? std::wstring(L"No log switch was on.") : L"Log switches that were on: " + names);
    }
    // A name too short to search for is told apart from a search that found nothing, since total
    // alone would not show the difference. total counts occurrences, while findings has one entry
    // for each file or name that holds some: 5 occurrences in 2 files print as 5 and 2.
    void LeakChecked(const LeakCheckResult& result) override
    {
        if (!result.checked)
            console_.Line(L"Leak check: the user's name is too short to look for");
        else if (result.total == 0)
            console_.Line(L"Leak check: the user's name does not occur in the folder");
        else
            console_.Line(L"Leak check: the user's name still occurs " + std::to_wstring(result.total) + L" times in " +
                          std::to_wstring(result.findings.size()) +
                          L" files or names; manifest.json (leakCheck) lists them");
    }

    // Filled while the command runs, and read by RunUnattended for the summary once RunCommand has
    // returned.
    std::vector<std::wstring> warnings; // in the order printed

private:
    ConsoleOutput& console_;
};

// Refusals without a code of their own fall to ExitSuccess. That does not yet mean success:
// RunUnattended then takes the exit code from the run's first failure, which is how
// ProductInfoUnreadable gets its number.
int ExitCodeOfRefusal(RunRefusal refusal)
{
    switch (refusal) {
    case RunRefusal::EditorRunning: return ExitEditorRunning;
    case RunRefusal::AlreadyRunning: return ExitAlreadyRunning;
    case RunRefusal::NoProduct: return ExitNoProduct;
    case RunRefusal::OutputNotClean: return ExitOutputFolderNotClean;
    case RunRefusal::OutputNotUsable: return ExitBadOutputFolder;
    default: return ExitSuccess;
    }
}

void PrintRefusal(ConsoleOutput& console, const ToolRun::CommandOutcome& outcome, const CommandLineRequest& request)
{
    switch (outcome.refusal) {
    case RunRefusal::OutputNotClean:
        // The same refusal stands for an existing archive and for a folder that is not empty; only
        // the ending of the detail tells them apart. The length test keeps the subtraction from
        // wrapping below zero and asks for something in front of ".zip". The comparison is
        // case-sensitive.
        if (!request.overwrite && outcome.refusalDetail.size() > 4 &&
            outcome.refusalDetail.compare(outcome.refusalDetail.size() - 4, 4, L".zip") == 0)
            console.Line(L"The archive " + outcome.refusalDetail + L" exists already. Add /overwrite to replace it.");
        else if (!request.overwrite)
            console.Line(L"The log save directory is not empty: collecting may overwrite old log files. Add "
                         L"/overwrite to collect into it anyway.");
        else
            console.Line(L"The output folder holds something that no manifest.json of the tool's lists: " +
                         outcome.refusalDetail +
                         L". Nothing was changed; choose another folder or move it away.");
        break;
    case RunRefusal::OutputNotUsable:
        console.Line(L"The output folder cannot be used: " + outcome.refusalDetail);
        break;
    case RunRefusal::ProductInfoUnreadable:
        break; // its result line has been printed
    default:
        console.Line(RefusalText(outcome.refusal));
        break;
    }
}

// The one JSON object that /json ends the output with: exitCode is the process's, resultCode the
// tool's own (0, or the negative code of the first failed step). It stays within LongestJsonLine:
// the leak check gives its count and as many of its files as fit (manifest.json lists them all),
// and warnings that would not fit are counted instead.
std::wstring JsonSummary(int exitCode, ErrorCode resultCode, const std::wstring& folder,
                         const ToolRun::CommandOutcome* outcome, const std::vector<std::wstring>& warnings)
{
    using Json = nlohmann::ordered_json;
    // The ordered type keeps the keys in the order they are added, so exitCode stands first in the
    // line.
    Json json;
    json["exitCode"] = exitCode;
    json["resultCode"] = static_cast<int>(resultCode);
    json["folder"] = WideToUtf8(folder);
    // The key is there in every summary: null until an archive was really packed, then an object
    // with path, size and sha256.
    json["archive"] = nullptr;
    if (outcome && outcome->pack.packed)
        json["archive"] = {{"path", WideToUtf8(outcome->pack.archive)},
                           {"size", outcome->pack.size},
                           {"sha256", outcome->pack.sha256}};
    json["warnings"] = Json::array();
    // A null outcome means the run ended before ToolRun was asked; ran is then false and the
    // detail fields are left out.
    json["leakCheck"] = {{"ran", outcome && outcome->leakCheckRan}};
    if (outcome && outcome->leakCheckRan) {
        json["leakCheck"]["checked"] = outcome->leakCheck.checked;
        json["leakCheck"]["total"] = outcome->leakCheck.total;
        // The full count, set before any name is added, so a reader can tell from it that
        // firstFiles was cut short.
        json["leakCheck"]["files"] = outcome->leakCheck.findings.size();
        json["leakCheck"]["firstFiles"] = Json::array();
    }
    // Bytes of UTF-8 are never fewer than the characters they make; a little room is left for
    // the counts of what was left off.
    constexpr std::size_t room = LongestJsonLine - 40;
    // Measures the whole object as it would be printed, so an entry is added first and taken out
    // again if it was too much. The room is 2047 - 40 = 2007 bytes; a count such as
    // ,"warningsLeftOff":12 adds 21, giving 2028 at most.
    const auto fits = [&json] { return json.dump().size() <= room; };
    std::size_t warningsLeftOff = 0;
    for (const std::wstring& warning : warnings) {
        json["warnings"].push_back(WideToUtf8(warning));
        // Once one warning is left off, all later ones are too, even short ones that would fit.
        // The list is therefore an unbroken beginning of what was printed, and the count covers
        // the rest.
        if (warningsLeftOff != 0 || !fits()) {
            json["warnings"].erase(json["warnings"].size() - 1);
            ++warningsLeftOff;
        }
    }
    if (warningsLeftOff != 0)
        json["warningsLeftOff"] = warningsLeftOff;
    // File names come after the warnings and get only the room those leave. The first name that
    // does not fit ends the list; no count is needed, as files already holds the total.
    if (outcome && outcome->leakCheckRan) {
        for (const std::string& name : outcome->leakFileNames) {
            json["leakCheck"]["firstFiles"].push_back(name);
            if (!fits()) {
                json["leakCheck"]["firstFiles"].erase(json["leakCheck"]["firstFiles"].size() - 1);
                break;
            }
        }
    }
    return Utf8ToWide(json.dump());
}

} // namespace

int RunUnattended(const CommandLineRequest& request, ConsoleOutput& console,
                  const LoggingSession::ProductRegInfoFactory& makeProductRegInfo, AccountFacts& accounts)
{
    // These two commands are answered before any profile is chosen, so no hive is loaded for them.
    switch (request.command) {
    case ToolCommand::Usage:
        PrintLines(console, UsageText());
        if (request.json)
            console.Line(JsonSummary(ExitSuccess, Success, std::wstring(), nullptr, {}));
        return ExitSuccess;
    case ToolCommand::NotUnderstood:
        console.Line(L"Command line not understood: " + request.whyNotUnderstood);
        PrintLines(console, UsageText());
        // The reason travels in the warnings array, because the summary has no field for a
        // refusal. The profile and folder refusals below do the same.
        if (request.json)
            console.Line(JsonSummary(ExitNotUnderstood, Success, std::wstring(), nullptr, {request.whyNotUnderstood}));
        return ExitNotUnderstood;
    default:
        break;
    }

    // Whose run it is, before anything else: a hive loaded for it stays loaded until the end.
    ProfileChoice choice = ChooseProfile(request.user, accounts);
    if (!choice.whyNone.empty()) {
        console.Line(choice.whyNone);
        if (request.json)
            console.Line(JsonSummary(ExitNoProfile, Success, std::wstring(), nullptr, {choice.whyNone}));
        return ExitNoProfile;
    }
    // Said only when the run acts for somebody else, so the console shows whose data is meant.
    if (!choice.profile.IsRunningUser())
        console.Line(L"For the user " + choice.profile.sid + L" (" + choice.profile.profileFolder + L")");

    std::wstring outputFolder;
    // Other commands go on with an empty outputFolder, which is also what their summary shows as
    // folder.
    if (request.command == ToolCommand::Collect) {
        const OutputFolderCheck check = CheckOutputFolder(request.outFolder, DefaultOutputFolder(choice.profile));
        if (check.folder.empty()) {
            console.Line(check.whyNot);
            if (request.json)
                console.Line(JsonSummary(ExitBadOutputFolder, Success, std::wstring(), nullptr, {check.whyNot}));
            return ExitBadOutputFolder;
        }
        outputFolder = check.folder;
    }

    // Declared before run, which works with a reference to it, so it is destroyed after run.
    // choice is older than both and keeps a loaded hive in place until run is gone.
    ConsoleRunObserver observer(console);
    ToolRun run(observer, makeProductRegInfo, choice.profile, &accounts);
    const ToolRun::CommandOutcome outcome = run.RunCommand(request, outputFolder);
    int exitCode = ExitCodeOfRefusal(outcome.refusal);
    // A refusal has precedence: resultCode is then Success, and the summary shows the reason in
    // exitCode alone.
    const ErrorCode resultCode = exitCode != ExitSuccess ? Success : run.FirstFailure();
    if (exitCode != ExitSuccess) {
        PrintRefusal(console, outcome, request);
    } else if (resultCode != Success) {
        // The last line keeps the tool's own code, the number its boxes and messages name.
        exitCode = ExitCodeOfResult(resultCode);
        console.Line(L"Result: " + std::to_wstring(resultCode) + L", " + ErrorMessage(resultCode));
    } else if (outcome.pack.failed) {
        // Looked at only when no step failed, so code 7 means that packing alone went wrong.
        // resultCode stays Success in the summary.
        exitCode = ExitPackingFailed;
        console.Line(L"Result: 7, packing failed: the folder is complete, the archive was not written");
    } else {
        console.Line(L"Result: 0, success");
    }
    // Printed after the result line, so that the JSON object is the last line of the output.
    if (request.json)
        console.Line(JsonSummary(exitCode, resultCode, outputFolder, &outcome, observer.warnings));
    return exitCode;
}

// Result codes of failures are negative, so subtracting adds their number to the base: 100 - (-14)
// = 114. That keeps them above the low codes used for refusals.
int ExitCodeOfResult(ErrorCode code)
{
    return code == Success ? ExitSuccess : ExitFailedStepBase - static_cast<int>(code);
}
