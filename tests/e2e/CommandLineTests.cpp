// The real program run unattended, as a deployment tool or a script runs it: a command line, the
// standard output redirected, no window; and as a person runs it at a command prompt, where its
// lines go to the console. The stand-in editor is installed and its logs planted; what the program
// prints, its exit code and what it leaves behind are checked.
#include "app/MachineWideMark.h"
#include "app/ProfileChoice.h"
#include "app/SingleInstance.h"
#include "core/AccountFacts.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/PathText.h"
#include "core/TextConversion.h"
#include "tests/e2e/ProductSwitches.h"
#include "tests/e2e/ToolUnderTest.h"
#include "tests/logs/LogPlaces.h"
#include "tests/support/HeldFile.h"
#include "tests/support/PlantedProfile.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/RequiredCapability.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnixLink.h"
#include "tests/support/ZipChecks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>
#include <set>
#include <thread>

namespace {

class ToolCommandLine : public LogPlaces {
protected:
    void SetUp() override
    {
        LogPlaces::SetUp();
        if (HasFatalFailure())
            return;
        work_ = std::make_unique<TempFolder>(L"C:\\");
        ASSERT_FALSE(FileSystem::Exists(output)) << "the set-up wipes the output folder";
        // The product's own settings, which the collection exports (the product makes them).
        SetUserValue(std::wstring(kVersionKey) + L"\\Preferences\\General", L"bShowStartPage", L"1");
        SetUserValue(std::wstring(kVersionKey) + L"\\Advanced", L"nCacheSize", L"64");
    }

    void TearDown() override
    {
        work_.reset();
        LogPlaces::TearDown();
    }

    // Runs the tool; an unattended run shows no window (RunToolCommand fails on one).
    ToolCommandRun Run(const std::wstring& arguments) { return RunToolCommand(arguments, work_->path()); }

    std::string Switches() const { return SwitchesLine(serviceLog, install); }
    const TempFolder& work() const { return *work_; }

    // The planted logs are all still in place (the run cleared nothing); those in the install
    // folder only while the product is installed.
    void ExpectPlantedLogsUntouched() const
    {
        for (const PlantedFile& file : planted) {
            if (product || file.source.rfind(install, 0) != 0) {
                EXPECT_TRUE(FileSystem::Exists(file.source)) << WideToUtf8(file.source);
            }
        }
    }

    // Every file and folder of an archive as Info-ZIP's unzip extracts it.
    Tree Unzipped(const std::wstring& archive)
    {
        const TempFolder into(work().path());
        const UnixRun run = InfoZipExtract(archive, into.path());
        EXPECT_EQ(0, run.exitCode) << "unzip of " << WideToUtf8(archive) << ": " << run.output;
        return ReadTreeWithToolLogs(into.path());
    }

    // The text of every tool log in folder, one after the other.
    static std::string ToolLogsIn(const std::wstring& folder)
    {
        std::string text;
        if (!FileSystem::IsDirectory(folder))
            return text;
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
            if (entry.name.rfind(L"toollog_", 0) == 0)
                text += FileSystem::ReadWholeFile(entry.path);
        }
        return text;
    }

    // The last line a run printed.
    static std::string LastLine(const std::string& output)
    {
        std::string text = output;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text.substr(text.find_last_of('\n') + 1);
    }

    // The names in a folder, sorted.
    static std::vector<std::wstring> NamesIn(const std::wstring& folder)
    {
        std::vector<std::wstring> names;
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder))
            names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::unique_ptr<TempFolder> work_;
};

// The lines a run printed, without their ends.
std::vector<std::string> LinesOf(const std::string& output)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = std::min(output.find("\r\n", at), output.size());
        lines.push_back(output.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The line of a step that goes through files, after which a console shows how many are done.
bool GoesThroughFiles(const std::string& line)
{
    return line.rfind("Collecting logs", 0) == 0 || line == "Masking personal data" || line.rfind("Packing ", 0) == 0;
}

TEST_F(ToolCommandLine, LogsOnSwitchesOnAndLogsOffSwitchesEverythingOffNamingWhatWasOn)
{
    const ToolCommandRun on = Run(L"/logs:on");
    EXPECT_EQ(0u, on.exitCode) << on.output;
    EXPECT_EQ(kRegistrySwitchesOn, Switches()) << "the switches stay on after the tool has ended";
    EXPECT_EQ(LastLine(on.output), "Result: 0, success") << on.output;
    // Its lines go to the user's Temp folder; nothing appears on the desktop.
    EXPECT_FALSE(FileSystem::Exists(output));
    EXPECT_NE(std::string::npos, ToolLogsIn(temp + L"\\KelvoInfoCollectTool").find("unattended run: logs on"));

    const ToolCommandRun components = Run(L"-Logs:On -COMPONENTS");
    EXPECT_EQ(0u, components.exitCode) << components.output;
    EXPECT_EQ("debug=1 aip=1 sign=1 creator=1 update=on preview=on", Switches());

    const ToolCommandRun off = Run(L"/logs:off");
    EXPECT_EQ(0u, off.exitCode) << off.output;
    EXPECT_EQ(kEverythingOff, Switches());
    EXPECT_NE(std::string::npos,
              off.output.find("Log switches that were on: Editor debug mode, Kelvo sign, AIP, Creator, Upate, Preview"))
        << off.output;

    const ToolCommandRun again = Run(L"/logs:off");
    EXPECT_EQ(0u, again.exitCode) << again.output;
    EXPECT_NE(std::string::npos, again.output.find("No log switch was on.")) << again.output;
    EXPECT_EQ(kEverythingOff, Switches());
    ExpectPlantedLogsUntouched();
    EXPECT_FALSE(FileSystem::Exists(output));
    EXPECT_NE(std::string::npos, ToolLogsIn(temp + L"\\KelvoInfoCollectTool").find("unattended run: logs off"));
}

TEST_F(ToolCommandLine, CollectMaskZipGivesTheDialogsTreeMaskedAndAnArchiveOfIt)
{
    PlantSpread();
    const std::wstring folder = work() / L"IT Collection";

    const ToolCommandRun run = Run(L"/collect \"/out:" + folder + L"\" /mask /zip");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    for (const char* step : {"Collecting logs", "Clearing the editor's old logs", "Masking personal data",
                             "Packing ", "Result: 0, success"})
        EXPECT_NE(std::string::npos, run.output.find(step)) << step << " in:\n" << run.output;

    // The dialog's layout, every text file masked, and the three files of the collection's own.
    const Tree collected = ReadTree(folder);
    Tree expected = ExpectedOutput();
    // The planted logs hold nothing the rules change but the user's name, in their paths.
    const std::string userName = WideToUtf8(user);
    for (auto& [name, content] : expected.files) {
        if (!IsMaskedFile(name))
            continue;
        for (std::size_t at = content.find(userName); at != std::string::npos; at = content.find(userName, at + 3))
            content.replace(at, userName.size(), "***");
    }
    for (const wchar_t* added : {L"KelvoPDFEditorInfo.txt", L"Preferences.reg", L"Advance.reg", L"manifest.json"}) {
        ASSERT_EQ(1u, collected.files.count(added)) << WideToUtf8(added);
        expected.files[added] = collected.files.at(added);
    }
    EXPECT_EQ(expected.folders, collected.folders);
    EXPECT_EQ(expected.files, collected.files);
    EXPECT_NE(std::string::npos, collected.files.at(L"KelvoPDFEditorInfo.txt").find("Type: Kelvo PDF Editor\r\n"));

    // The old logs are cleared as by the dialog, and nothing was switched.
    for (const PlantedFile& file : planted)
        EXPECT_EQ(file.survivesCollection(), FileSystem::Exists(file.source)) << WideToUtf8(file.source);
    EXPECT_EQ(kNothingSwitched, Switches());

    // The tool log of the folder has the dialog's lines for the collection.
    const Tree withLogs = ReadTreeWithToolLogs(folder);
    std::string toolLog;
    for (const auto& [name, content] : withLogs.files) {
        if (name.rfind(L"toollog_", 0) == 0)
            toolLog += content;
    }
    std::size_t at = 0;
    for (const char* line : {"[INFO] begin extract log", "[INFO] end extract log", "[INFO] begin extract reg",
                             "[INFO] end save product info", "[INFO] begin delete log", "[INFO] end delete log",
                             "[INFO] begin zip"}) {
        at = toolLog.find(line, at);
        ASSERT_NE(std::string::npos, at) << "the tool log lacks \"" << line << "\" in its place:\n" << toolLog;
    }

    // The archive beside the folder holds exactly the folder, byte for byte.
    const Tree unzipped = Unzipped(folder + L".zip");
    EXPECT_EQ(withLogs.folders, unzipped.folders);
    const auto names = [](const Tree& tree) {
        std::vector<std::wstring> list;
        for (const auto& file : tree.files)
            list.push_back(file.first);
        return list;
    };
    ASSERT_EQ(names(withLogs), names(unzipped));
    for (const auto& [name, content] : withLogs.files)
        EXPECT_TRUE(content == unzipped.files.at(name)) << "differs in the archive: " << WideToUtf8(name);
}

TEST_F(ToolCommandLine, KeepLeavesTheOldLogsAndAFullFolderNeedsOverwrite)
{
    PlantSpread();

    const ToolCommandRun kept = Run(L"/collect /keep");
    EXPECT_EQ(0u, kept.exitCode) << kept.output;
    EXPECT_EQ(ExpectedOutput().files.size() + 4, ReadTree(output).files.size()) << "into the default output folder";
    ExpectPlantedLogsUntouched();
    EXPECT_FALSE(FileSystem::Exists(output + L".zip"));

    // The folder is full now: the command line does not guess, it stops.
    const Tree before = ReadTree(output);
    const ToolCommandRun refused = Run(L"/collect");
    EXPECT_EQ(3u, refused.exitCode) << refused.output;
    EXPECT_NE(std::string::npos, refused.output.find("Add /overwrite")) << refused.output;
    EXPECT_EQ(before.files, ReadTree(output).files);
    ExpectPlantedLogsUntouched();

    const ToolCommandRun overwritten = Run(L"/collect /overwrite");
    EXPECT_EQ(0u, overwritten.exitCode) << overwritten.output;
    for (const PlantedFile& file : planted)
        EXPECT_EQ(file.survivesCollection(), FileSystem::Exists(file.source)) << WideToUtf8(file.source);
}

// At a command prompt the tool's lines appear in the console that started it, below the prompt:
// the lines it prints redirected, and after each step that goes through files one row of the files
// done of the total, rewritten in place until it shows all of them. Redirected, that row never
// appears. Text that is not ASCII reaches the console as it is. The tool either finds itself
// connected to the console (as Wine starts a windowed child) or attaches to it (as on Windows).
TEST_F(ToolCommandLine, AtAConsoleTheLinesFollowThePromptWithTheFilesDoneOnOneRow)
{
    PlantSpread();
    const std::wstring folder = work() / L"\u00dcn\u00efc\u00f8d\u00e9 \u65e5\u672c"; // Ünïcødé 日本
    const std::wstring collect = L"/collect /keep /mask /zip /overwrite \"/out:" + folder + L"\"";
    struct Row {
        std::wstring arguments;
        ConsoleStart start;
        std::wstring firstLine;
        std::size_t progressRows;
    };
    const Row rows[] = {
        {collect, ConsoleStart::Inherited, L"Output folder: " + folder, 3},
        {collect, ConsoleStart::Detached, L"Output folder: " + folder, 3},
        {L"/logs:off", ConsoleStart::Inherited, L"No log switch was on.", 0},
    };
    // Stands in the expected screen for the row of the files done, which must show all of them.
    const std::wstring filesDoneRow = L"\x01";
    const std::wregex allFilesDone(L"  ([0-9]+) of \\1 files");
    for (const Row& row : rows) {
        SCOPED_TRACE(WideToUtf8(row.arguments) + (row.start == ConsoleStart::Detached ? " (detached)" : " (inherited)"));
        const ToolCommandRun redirected = Run(row.arguments);
        EXPECT_EQ(0u, redirected.exitCode) << redirected.output;
        EXPECT_FALSE(std::regex_search(redirected.output, std::regex("[0-9]+ of [0-9]+ files"))) << redirected.output;

        const ToolConsoleRun console = RunToolAtConsole(row.arguments, work().path(), row.start);
        std::string screen;
        for (const std::wstring& shown : console.rows)
            screen += "\n  |" + WideToUtf8(shown) + "|";
        EXPECT_EQ(0u, console.exitCode) << screen;
        // The prompt, then the redirected lines with the files done after each step through files,
        // then the cursor at the start of a row of its own.
        std::vector<std::wstring> expected{kConsolePrompt};
        for (const std::string& line : LinesOf(redirected.output)) {
            expected.push_back(Utf8ToWide(line));
            if (GoesThroughFiles(line))
                expected.push_back(filesDoneRow);
        }
        expected.push_back(L"");
        EXPECT_EQ(row.progressRows, static_cast<std::size_t>(std::count(expected.begin(), expected.end(), filesDoneRow)));
        ASSERT_EQ(expected.size(), console.rows.size()) << "the console shows:" << screen;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::wsmatch done;
            if (expected[i] != filesDoneRow)
                EXPECT_EQ(WideToUtf8(expected[i]), WideToUtf8(console.rows[i])) << "row " << i << " of:" << screen;
            else
                EXPECT_TRUE(std::regex_match(console.rows[i], done, allFilesDone) && std::stoul(done[1].str()) > 1)
                    << "row " << i << " of:" << screen;
        }
        EXPECT_EQ(WideToUtf8(row.firstLine), WideToUtf8(console.rows[1])) << screen;
        EXPECT_EQ("Result: 0, success", WideToUtf8(console.rows[console.rows.size() - 2])) << screen;
    }
}

// Bad command lines and unusable folders are refused before anything is touched.
TEST_F(ToolCommandLine, BadInputGetsALineAndItsCodeAndChangesNothing)
{
    PlantSpread();
    const std::wstring aFile = work() / L"a file.txt";
    WriteTestFile(aFile, "not a folder");
    struct Row {
        std::wstring arguments;
        DWORD exitCode;
        const char* line;
    };
    const Row rows[] = {
        {L"/mask", 1, "/mask goes with /collect only"},
        {L"/zip /logs:on", 1, "/zip goes with /collect only"},
        {L"/components", 1, "/components goes with /logs:on only"},
        {L"/collect -COLLECT", 1, "switch given twice: -COLLECT"},
        {L"/logs:on /logs:off", 1, "switch given twice"},
        {L"/logs:maybe", 1, "unknown switch: /logs:maybe"},
        {L"/verbose", 1, "unknown switch: /verbose"},
        {L"collect", 1, "not a switch: collect"},
        {L"/collect /out:", 1, "/out: needs a folder"},
        {L"/collect /out:relative\\folder", 2, "is not an absolute path"},
        {L"/collect /out:Q:\\Logs", 2, "drive Q: does not exist"},
        {L"/collect \"/out:" + aFile + L"\"", 2, "names a file"},
        {L"/collect \"/out:" + aFile + L"\\below\"", 2, "lies below a file"},
        {L"/collect /out:C:\\50%off", 2, "holds a character"},
        {L"/collect /out:C:\\a?b", 2, "holds a character"},
        {L"/collect /out:" + FolderPathOfLength(work().path(), 244), 2, "is longer than 243 characters"},
        {L"/json", 1, "/json goes with a command"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(WideToUtf8(row.arguments));
        const ToolCommandRun run = Run(row.arguments);
        EXPECT_EQ(row.exitCode, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(row.line)) << run.output;
        if (row.exitCode == 1) {
            EXPECT_NE(std::string::npos, run.output.find("Usage: KelvoInfoCollectTool")) << run.output;
        }
    }
    EXPECT_EQ(kNothingSwitched, Switches());
    EXPECT_FALSE(FileSystem::Exists(output));
    ExpectPlantedLogsUntouched();
    EXPECT_EQ(std::vector<std::wstring>{L"a file.txt"}, NamesIn(work().path()));
}

TEST_F(ToolCommandLine, TheStartUpRefusalsEndWithTheirOwnCodesAndChangeNothing)
{
    PlantSpread();
    const auto expectRefused = [&](const std::wstring& arguments, DWORD code, const char* line) {
        SCOPED_TRACE(WideToUtf8(arguments));
        const ToolCommandRun run = Run(arguments);
        EXPECT_EQ(code, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(line)) << run.output;
        EXPECT_EQ(kNothingSwitched, Switches());
        ExpectPlantedLogsUntouched();
    };
    for (const bool unopenable : {false, true}) { // one that cannot be opened runs all the same
        const StandInProcess editor(L"KelvoPDFEditor.exe", 0, unopenable);
        for (const wchar_t* command : {L"/logs:on", L"/logs:off"})
            expectRefused(command, 4, "Kelvo PDF Editor has been detected to be running.");
    }
    {
        UniqueKernelHandle mark; // this test holds the mark of a running instance
        ASSERT_TRUE(ClaimSingleInstance(InstanceSectionName, mark));
        for (const wchar_t* command : {L"/logs:on", L"/collect /zip"})
            expectRefused(command, 5, "The tool is already open and running");
    }
    EXPECT_FALSE(FileSystem::Exists(output)) << "no refusal so far starts the tool log";

    product.reset(); // uninstalled
    for (const wchar_t* command : {L"/logs:on", L"/logs:off", L"/collect /mask /zip"})
        expectRefused(command, 6, "No Editor has been detected.");
    EXPECT_FALSE(FileSystem::Exists(output)) << "the empty output folder is removed";
}

// A run in another session (another user's, or a deployment tool's as the system account) holds
// the machine-wide mark: the tool waits a little for it, then refuses with 5 and changes nothing;
// once it is given back, the tool runs.
TEST_F(ToolCommandLine, ARunOfAnotherSessionIsWaitedForThenRefusedWithFive)
{
    PlantSpread();
    {
        MachineWideMark otherRun;
        ASSERT_TRUE(otherRun.Claim());
        ASSERT_TRUE(otherRun.Held());
        for (const wchar_t* command : {L"/logs:off", L"/collect /mask /zip"}) {
            SCOPED_TRACE(WideToUtf8(command));
            const ToolCommandRun run = Run(command);
            EXPECT_EQ(5u, run.exitCode) << run.output;
            EXPECT_NE(std::string::npos, run.output.find("The tool is already open and running")) << run.output;
        }
        EXPECT_EQ(kNothingSwitched, Switches());
        ExpectPlantedLogsUntouched();
        EXPECT_FALSE(FileSystem::Exists(output));
    }
    // Given back while the tool waits (or before it asks): it runs.
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(held);
    std::thread otherRun([held] {
        MachineWideMark mark;
        EXPECT_TRUE(mark.Claim());
        SetEvent(held);
        Sleep(1000);
    });
    WaitForSingleObject(held, INFINITE);
    const ToolCommandRun on = Run(L"/logs:on /components");
    otherRun.join();
    CloseHandle(held);
    EXPECT_EQ(0u, on.exitCode) << on.output;
    EXPECT_EQ("debug=1 aip=1 sign=1 creator=1 update=on preview=on", Switches());
    const ToolCommandRun off = Run(L"/logs:off");
    EXPECT_EQ(0u, off.exitCode) << off.output;
    EXPECT_EQ(kEverythingOff, Switches());
}

// An editor no other process may open (elevated, another account's) is listed but its memory
// cannot be read: the report says so, and the collection does not fail for it.
TEST_F(ToolCommandLine, AnEditorThatCannotBeOpenedDoesNotFailTheCollection)
{
    PlantSpread();
    const StandInProcess editor(L"KelvoPDFEditor.exe", 0, true);
    const std::wstring folder = work() / L"Collection";
    const ToolCommandRun run = Run(L"/collect /keep /out:" + folder);
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, ReadFileText(folder + L"\\KelvoPDFEditorInfo.txt")
                                     .find("Memory usage: Kelvo PDF Editor running, memory not readable\r\n"));
}

// The archive is written to a replacement file: a failure while packing (here the disk is full)
// leaves no half archive, an old archive as it was and the folder as collected, and ends with a
// code of its own.
TEST_F(ToolCommandLine, AFailureWhilePackingLeavesNoArchiveAndTheFolderAsCollected)
{
    const SmallFileSystem disk(work() / L"small", 2);
    SKIP_UNLESS_AVAILABLE(disk.mounted(), "a small file system needs root to mount");
    PlantSpread();
    // Room for the collection, not for an archive of it besides.
    WriteTestFile(localProduct + L"\\glog\\big.bin", RandomBytes(1200 * 1024));
    const std::wstring folder = work() / L"small\\Collection";
    const std::wstring archive = folder + L".zip";

    const ToolCommandRun first = Run(L"/collect /out:" + folder + L" /keep /zip");
    EXPECT_EQ(7u, first.exitCode) << first.output;
    EXPECT_NE(std::string::npos, first.output.find("Packing " + WideToUtf8(archive))) << first.output;
    EXPECT_NE(std::string::npos, first.output.find("Packing failed: ")) << first.output;
    EXPECT_EQ("Result: 7, packing failed: the folder is complete, the archive was not written", LastLine(first.output));
    EXPECT_FALSE(FileSystem::Exists(archive));
    EXPECT_EQ(std::vector<std::wstring>{L"Collection"}, NamesIn(work() / L"small")) << "no temporary file is left";
    const Tree collected = ReadTree(folder);
    EXPECT_EQ(ExpectedOutput().files.size() + 5, collected.files.size()) << "the collection, its four files, big.bin";

    WriteTestFile(archive, "an old archive");
    const ToolCommandRun second = Run(L"/collect /overwrite /keep /out:" + folder + L" /zip");
    EXPECT_EQ(7u, second.exitCode) << second.output;
    EXPECT_EQ("an old archive", FileSystem::ReadWholeFile(archive));
    EXPECT_EQ((std::vector<std::wstring>{L"Collection", L"Collection.zip"}), NamesIn(work() / L"small"));
}

// The editor is open while IT collects (the user reproduced the problem in it), and its update
// service holds a log as it does on a real machine: shared for reading and writing, not for
// deletion. The log is collected, stays on the machine, and the run still succeeds.
TEST_F(ToolCommandLine, CollectsWhileTheEditorRunsAndAHeldLogIsAWarningNotAFailure)
{
    PlantSpread();
    const std::wstring heldLog = serviceLog + L"\\held-by-service.txt";
    WriteTestFile(heldLog, "the service writes here");
    const std::wstring folder = work() / L"Collection";
    const StandInProcess editor;
    const HeldFile held(heldLog, L"readwrite");

    const ToolCommandRun run = Run(L"/collect \"/out:" + folder + L"\"");

    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_EQ("Result: 0, success", LastLine(run.output));
    EXPECT_NE(std::string::npos, run.output.find("Some log files were not successfully deleted")) << run.output;
    EXPECT_EQ("the service writes here", FileSystem::ReadWholeFile(folder + L"\\Update\\held-by-service.txt"));
    EXPECT_TRUE(FileSystem::Exists(heldLog));
    // The tool log of the folder begins with the run's start.
    const std::string toolLog = ToolLogsIn(folder);
    EXPECT_LT(toolLog.find("unattended run: collect"), toolLog.find("begin extract log")) << toolLog;
    EXPECT_FALSE(FileSystem::Exists(output)) << "nothing on the desktop";
}

// /overwrite collects only into a folder of the tool's own: anything else there stops the run
// before anything changes, and so does an archive that exists, unless /overwrite replaces it.
TEST_F(ToolCommandLine, OverwriteTakesOnlyAFolderOfTheToolsOwnAndLeavesOneRunInIt)
{
    PlantSpread();
    const std::wstring folder = work() / L"PC042";
    const std::wstring archive = folder + L".zip";
    const ToolCommandRun first = Run(L"/collect /keep /out:" + folder + L" /zip");
    ASSERT_EQ(0u, first.exitCode) << first.output;

    // The archive exists: without /overwrite the run stops.
    const Tree before = ReadTreeWithToolLogs(folder);
    const std::string archiveBefore = FileSystem::ReadWholeFile(archive);
    FileSystem::RemoveTree(folder);
    const ToolCommandRun archived = Run(L"/collect /keep /out:" + folder + L" /zip");
    EXPECT_EQ(3u, archived.exitCode) << archived.output;
    EXPECT_NE(std::string::npos, archived.output.find(WideToUtf8(archive))) << archived.output;
    EXPECT_FALSE(FileSystem::Exists(folder));
    EXPECT_TRUE(archiveBefore == FileSystem::ReadWholeFile(archive));

    // A file of the user's own in the folder: named, and nothing changed.
    ASSERT_EQ(0u, Run(L"/collect /keep /overwrite /out:" + folder + L" /zip").exitCode);
    const std::wstring notes = folder + L"\\my notes.txt";
    WriteTestFile(notes, "mine");
    const Tree withNotes = ReadTreeWithToolLogs(folder);
    const ToolCommandRun foreign = Run(L"/collect /overwrite /mask /out:" + folder + L" /zip");
    EXPECT_EQ(3u, foreign.exitCode) << foreign.output;
    EXPECT_NE(std::string::npos, foreign.output.find("my notes.txt")) << foreign.output;
    EXPECT_TRUE(withNotes.files == ReadTreeWithToolLogs(folder).files) << "tool logs included";
    FileSystem::RemoveFile(notes);
    // ...and so does one put into a category folder after the run, which the earlier run's manifest
    // does not list.
    const std::wstring inDump = folder + L"\\Dump\\mine.txt";
    WriteTestFile(inDump, "mine");
    const ToolCommandRun dump = Run(L"/collect /overwrite /keep /out:" + folder);
    EXPECT_EQ(3u, dump.exitCode) << dump.output;
    EXPECT_NE(std::string::npos, dump.output.find("Dump\\mine.txt")) << dump.output;
    EXPECT_EQ("mine", FileSystem::ReadWholeFile(inDump));
    FileSystem::RemoveFile(inDump);

    // Run again with /overwrite after a log has gone from the machine: folder and archive hold
    // this run only, its tool log once.
    const PlantedFile& gone = planted.front();
    FileSystem::RemoveFile(gone.source);
    const ToolCommandRun again = Run(L"/collect /overwrite /keep /out:" + folder + L" /zip");
    ASSERT_EQ(0u, again.exitCode) << again.output;
    const Tree after = ReadTreeWithToolLogs(folder);
    EXPECT_EQ(0u, after.files.count(gone.collectedAs)) << WideToUtf8(gone.collectedAs);
    EXPECT_EQ(1u, before.files.count(gone.collectedAs)) << WideToUtf8(gone.collectedAs);
    const std::string toolLog = ToolLogsIn(folder);
    EXPECT_EQ(toolLog.find("unattended run: collect"), toolLog.rfind("unattended run: collect")) << toolLog;
    const Tree unzipped = Unzipped(archive);
    EXPECT_EQ(after.folders, unzipped.folders);
    EXPECT_TRUE(after.files == unzipped.files);
    EXPECT_FALSE(FileSystem::Exists(output)) << "nothing on the desktop";
}

// What a script reads: the manifest with Python's own JSON reader, and /json's last line, whose
// SHA-256 is the archive's as sha256sum computes it.
TEST_F(ToolCommandLine, JsonAndTheManifestAreWhatScriptsRead)
{
    PlantSpread();
    const std::wstring folder = work() / L"PC042";
    const ToolCommandRun run = Run(L"/collect /out:" + folder + L" /mask /zip /json");
    ASSERT_EQ(0u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Leak check: ")) << run.output;

    const std::wstring summary = work() / L"summary.json";
    WriteTestFile(summary, LastLine(run.output));
    const std::string script =
        "import json, sys\n"
        "s = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "m = json.load(open(sys.argv[2], encoding='utf-8'))\n"
        "print(s['exitCode'], s['archive']['sha256'], s['archive']['size'], s['leakCheck']['ran'], len(s['warnings']))\n"
        "print(m['format'], len(m['files']), m['leakCheck']['ran'], m['face']['kind'])\n";
    WriteTestFile(work() / L"read.py", script);
    const UnixRun python = RunUnixCapturing(
        L"python3 " + Utf8ToWide(ShellQuoted(UnixPathOf(work() / L"read.py"))) + L" " +
        Utf8ToWide(ShellQuoted(UnixPathOf(summary))) + L" " +
        Utf8ToWide(ShellQuoted(UnixPathOf(folder + L"\\manifest.json"))));
    ASSERT_EQ(0, python.exitCode) << python.output << "\n" << run.output;
    const UnixRun sha = RunUnixCapturing(L"sha256sum " + Utf8ToWide(ShellQuoted(UnixPathOf(folder + L".zip"))));
    ASSERT_EQ(0, sha.exitCode) << sha.output;
    const std::string archiveSha = sha.output.substr(0, 64);
    const std::string archiveSize = std::to_string(FileSystem::ReadWholeFile(folder + L".zip").size());
    const std::string files = std::to_string(ReadTreeWithToolLogs(folder).files.size() - 1); // the manifest aside
    EXPECT_EQ("0 " + archiveSha + " " + archiveSize + " True 0\n1 " + files + " True command line\n", python.output);
    EXPECT_NE(std::string::npos, LastLine(run.output).find("{\"exitCode\":0,\"resultCode\":0,")) << run.output;

    // /json alone is a command line not understood, and says so in its JSON too.
    const ToolCommandRun alone = Run(L"/json");
    EXPECT_EQ(1u, alone.exitCode) << alone.output;
    EXPECT_EQ("{\"exitCode\":1,\"resultCode\":0,\"folder\":\"\",\"archive\":null,\"warnings\":[\"/json goes with a "
              "command\"],\"leakCheck\":{\"ran\":false}}",
              LastLine(alone.output));
}

// A deployment tool keeps only the first 2,048 characters of the output: /json's line stays
// shorter, with the leak check's count and its first files; manifest.json lists them all.
TEST_F(ToolCommandLine, JsonStaysShortWithTheFirstLeaksAndTheManifestHasThemAll)
{
    PlantSpread();
    // Names are not masked: each of these is a finding of the leak check.
    constexpr std::size_t named = 60;
    for (std::size_t i = 0; i < named; ++i)
        WriteTestFile(localProduct + L"\\glog\\" + user + L" notes of a long session " + std::to_wstring(i) + L".log",
                      "nothing personal");
    const std::wstring folder = work() / L"Leaks";
    const ToolCommandRun run = Run(L"/collect /keep /mask /json /out:" + folder);
    ASSERT_EQ(0u, run.exitCode) << run.output;
    const std::string line = LastLine(run.output);
    EXPECT_LT(line.size(), 2048u);
    const nlohmann::json summary = nlohmann::json::parse(line);
    const nlohmann::json manifest = nlohmann::json::parse(FileSystem::ReadWholeFile(folder + L"\\manifest.json"));
    const std::size_t files = summary["leakCheck"]["files"].get<std::size_t>();
    EXPECT_GE(files, named);
    EXPECT_EQ(files, manifest["leakCheck"]["files"].size());
    const nlohmann::json& first = summary["leakCheck"]["firstFiles"];
    EXPECT_GT(first.size(), 0u);
    EXPECT_LT(first.size(), files);
    std::set<std::string> listed;
    for (const nlohmann::json& file : manifest["leakCheck"]["files"])
        listed.insert(file["path"].get<std::string>());
    for (const nlohmann::json& name : first) {
        EXPECT_EQ(1u, listed.count(name.get<std::string>())) << name;
        EXPECT_EQ(std::string::npos, name.get<std::string>().find(WideToUtf8(user))) << name;
    }
}

// The longest /out: folder the registry export can write into takes the whole collection, the
// tool log and the exports included.
TEST_F(ToolCommandLine, TheLongestOutFolderTakesTheWholeCollection)
{
    PlantSpread();
    const std::wstring folder = FolderPathOfLength(work().path(), 243);
    const ToolCommandRun run = Run(L"/collect /keep /out:" + folder);
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_EQ("Result: 0, success", LastLine(run.output));
    for (const wchar_t* name : {L"Preferences.reg", L"Advance.reg", L"KelvoPDFEditorInfo.txt", L"manifest.json"})
        EXPECT_TRUE(FileSystem::IsRegularFile(folder + L"\\" + name)) << WideToUtf8(name);
    EXPECT_NE(std::string::npos, ToolLogsIn(folder).find("[INFO] end extract log"));
}

// The exit code is the first failed step's, while the later steps still run; a collection that
// fails stops before anything is cleared, and a masking that fails before anything is packed.
TEST_F(ToolCommandLine, TheExitCodeIsTheFirstFailedStepsAndAFailureStopsWhatItMust)
{
    PlantSpread();
    const ToolCommandRun usage = Run(L"/?");
    EXPECT_EQ(0u, usage.exitCode) << usage.output;
    EXPECT_NE(std::string::npos, usage.output.find("Usage: KelvoInfoCollectTool")) << usage.output;

    // An export fails (the product has no Advanced settings): -16, and the clean-up still ran.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kVersionKey) + L"\\Advanced").c_str());
    const ToolCommandRun exported = Run(L"/collect /out:" + (work() / L"Exported"));
    EXPECT_EQ(116u, exported.exitCode) << exported.output;
    EXPECT_EQ("Result: -16, get registry info failure", LastLine(exported.output));
    EXPECT_TRUE(FileSystem::Exists(work() / L"Exported\\KelvoPDFEditorInfo.txt")) << "the report came after it";
    for (const PlantedFile& file : planted)
        EXPECT_EQ(file.survivesCollection(), FileSystem::Exists(file.source)) << WideToUtf8(file.source);

    // The collection fails (a single-file log place is a folder): nothing is cleared, nothing packed.
    PlantSpread();
    FileSystem::MakeDirectories(desktop + L"\\Glancer.log");
    const ToolCommandRun collected = Run(L"/collect /mask /zip /out:" + (work() / L"Failed"));
    EXPECT_EQ(114u, collected.exitCode) << collected.output;
    EXPECT_EQ("Result: -14, copy file failure", LastLine(collected.output));
    EXPECT_NE(std::string::npos, collected.output.find("Extract log failure.")) << collected.output;
    EXPECT_EQ(std::string::npos, collected.output.find("Clearing")) << collected.output;
    ExpectPlantedLogsUntouched();
    EXPECT_FALSE(FileSystem::Exists(work() / L"Failed.zip"));
    FileSystem::RemoveTree(desktop + L"\\Glancer.log");

    // Masking fails (a collected UTF-16 log has an odd length, so it is no text): no archive.
    SetUserValue(std::wstring(kVersionKey) + L"\\Advanced", L"nCacheSize", L"64"); // the export works again
    PlantSpread();
    WriteTestFile(localProduct + L"\\glog\\broken.log", "\xFF\xFE" + std::string("b\0r\0o\0k\0e\0n\0!", 13));
    const ToolCommandRun masked = Run(L"/collect /keep /mask /zip /out:" + (work() / L"Unmasked"));
    EXPECT_EQ(124u, masked.exitCode) << masked.output;
    EXPECT_EQ("Result: -24, file format error", LastLine(masked.output));
    EXPECT_NE(std::string::npos, masked.output.find("Data masking failure")) << masked.output;
    EXPECT_EQ(std::string::npos, masked.output.find("Packing ")) << masked.output;
    EXPECT_FALSE(FileSystem::Exists(work() / L"Unmasked.zip"));
}

// A read-only product log: its copy is the tool's own, so masking rewrites it and the folder is
// packed; the log itself keeps its attribute.
TEST_F(ToolCommandLine, AReadOnlyLogIsCollectedMaskedAndPackedAndKeepsItsAttribute)
{
    PlantSpread();
    const std::wstring readOnly = localProduct + L"\\glog\\read-only.log";
    const std::string content = "C:\\Users\\" + WideToUtf8(user) + "\\x";
    WriteTestFile(readOnly, content);
    ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring folder = work() / L"ReadOnly";
    const ToolCommandRun run = Run(L"/collect /keep /mask /zip /out:" + folder);
    const DWORD sourceAttributes = ::GetFileAttributesW(readOnly.c_str());
    ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_EQ("Result: 0, success", LastLine(run.output));
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, sourceAttributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(content, FileSystem::ReadWholeFile(readOnly));
    const std::wstring copy = folder + L"\\glog\\read-only.log";
    EXPECT_EQ(0u, ::GetFileAttributesW(copy.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ("C:\\Users\\***\\x", FileSystem::ReadWholeFile(copy));
    EXPECT_TRUE(FileSystem::Exists(folder + L".zip"));
}

// A batch file tells success from failure with "if errorlevel 1", which is true for every code
// from 1 up: a refusal and a failed step alike, and never for success.
TEST_F(ToolCommandLine, ABatchFileSeesEachOutcomeThroughErrorlevel)
{
    PlantSpread();
    const std::wstring batch = work() / L"errorlevel.cmd";
    WriteTestFile(batch, "@echo off\r\n\"" + WideToUtf8(ToolExe()) +
                             "\" %*\r\nif errorlevel 1 (echo failed %ERRORLEVEL%) else (echo succeeded %ERRORLEVEL%)\r\n");
    const auto runBatch = [&](const std::wstring& arguments) {
        const std::wstring outputPath = work() / L"batch-output.txt";
        {
            SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
            const UniqueFile written(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            EXPECT_TRUE(static_cast<bool>(written));
            wchar_t system[MAX_PATH] = {};
            ::GetSystemDirectoryW(system, MAX_PATH);
            const DrivenProcess cmd(std::wstring(system) + L"\\cmd.exe", L"/c " + batch + L" " + arguments,
                                    work().path(), written.get());
            cmd.WaitForExit(kToolRunTimeoutMs);
        }
        const std::string printed = FileSystem::ReadWholeFile(outputPath);
        FileSystem::RemoveFile(outputPath);
        return printed;
    };
    WriteTestFile(work() / L"Taken\\mine.txt", "the user's");
    struct Row {
        std::wstring arguments;
        const char* last; // the batch file's own line
    };
    const Row rows[] = {
        {L"/?", "succeeded 0"},
        {L"/verbose", "failed 1"},
        {L"/json", "failed 1"},
        {L"/collect /out:relative", "failed 2"},
        {L"/collect /out:" + (work() / L"Taken"), "failed 3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(WideToUtf8(row.arguments));
        EXPECT_EQ(row.last, LastLine(runBatch(row.arguments)));
    }
    // A failed step: the product has no Advanced settings, so an export fails (-16).
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kVersionKey) + L"\\Advanced").c_str());
    EXPECT_EQ("failed 116", LastLine(runBatch(L"/collect /keep /out:" + (work() / L"Failed"))));
}

} // namespace

namespace {

// The answers to "am I the system account, who is at the console" given to the tool a test starts.
class GivenAccountFacts {
public:
    explicit GivenAccountFacts(const std::wstring& facts) { SetEnvironmentVariableW(AccountFactsTestVariable, facts.c_str()); }
    ~GivenAccountFacts() { SetEnvironmentVariableW(AccountFactsTestVariable, nullptr); }
    GivenAccountFacts(const GivenAccountFacts&) = delete;
    GivenAccountFacts& operator=(const GivenAccountFacts&) = delete;
};

// A second user, signed in beside the Wine user, whose profile folder is named otherwise than the
// Wine user's: their switches, logs, registry and Desktop are theirs alone.
class SecondProfile : public ToolCommandLine {
protected:
    std::optional<std::wstring> TheirSwitch() const
    {
        return ReadRegString(HKEY_USERS, 0, profile.UsersPath(std::wstring(kVersionKey) + L"\\Preferences\\General"),
                             L"bLaunchDebugMode");
    }

    PlantedProfile profile{L"kim.lee.CONTOSO"};
};

TEST_F(SecondProfile, IsSwitchedOnCollectedMaskedAndSwitchedOffForThatUserAlone)
{
    PlantSpread(); // the Wine user's own logs, which a run for another user leaves alone
    WriteRegString(HKEY_USERS, 0, profile.UsersPath(std::wstring(kVersionKey) + L"\\Advanced"), L"nCacheSize", L"32");
    const std::wstring theirLog = profile.Folder() + L"\\AppData\\Local\\Kelvo PDF Editor\\editor.log";
    WriteTestFile(theirLog, "opened C:\\Users\\KIM.LEE.contoso\\Documents\\a.pdf for kim.lee.CONTOSO\r\n");

    const ToolCommandRun on = Run(L"/logs:on /user:" + profile.Sid());
    EXPECT_EQ(0u, on.exitCode) << on.output;
    EXPECT_NE(std::string::npos, on.output.find("For the user " + WideToUtf8(profile.Sid()))) << on.output;
    EXPECT_EQ(L"1", TheirSwitch().value_or(L"none"));
    EXPECT_EQ(kNothingSwitched, Switches()) << "the Wine user's own switches are not touched";
    EXPECT_NE(std::string::npos,
              ToolLogsIn(profile.Folder() + L"\\AppData\\Local\\Temp\\KelvoInfoCollectTool").find("unattended run: logs on"));

    const ToolCommandRun collect = Run(L"/collect /mask /user:" + profile.Sid());
    EXPECT_EQ(0u, collect.exitCode) << collect.output;
    const std::wstring folder = profile.Folder() + L"\\Desktop\\KelvoExtractInfo"; // their Desktop
    EXPECT_EQ("opened C:\\Users\\***\\Documents\\a.pdf for ***\r\n",
              ReadFileText(folder + L"\\AppdataLocal\\editor.log"));
    EXPECT_FALSE(FileSystem::Exists(theirLog)) << "their old log is cleared";
    const std::string exported = ReadFileText(folder + L"\\Advance.reg"); // UTF-16, as reg.exe writes it
    const std::wstring advanced(reinterpret_cast<const wchar_t*>(exported.data()), exported.size() / sizeof(wchar_t));
    EXPECT_NE(std::wstring::npos, advanced.find(L"[HKEY_USERS\\" + profile.Sid() + L"\\" + kVersionKey + L"\\Advanced]"))
        << "their registry";
    EXPECT_NE(std::string::npos, collect.output.find("Leak check: the user's name does not occur in the folder"))
        << collect.output;
    EXPECT_FALSE(FileSystem::Exists(output)) << "nothing on the Wine user's desktop";
    for (const PlantedFile& file : planted) { // the Wine user's own; the machine-wide ones were theirs too
        if (file.source.rfind(appData, 0) == 0 || file.source.rfind(desktop, 0) == 0) {
            EXPECT_TRUE(FileSystem::Exists(file.source)) << WideToUtf8(file.source);
        }
    }

    const ToolCommandRun off = Run(L"/logs:off /user:" + profile.Sid());
    EXPECT_EQ(0u, off.exitCode) << off.output;
    EXPECT_EQ(L"0", TheirSwitch().value_or(L"none"));
    EXPECT_EQ(kNothingSwitched, Switches());
}

// Nobody to act for ends with 8 before anything is changed, with a line that says which.
TEST_F(SecondProfile, NoProfileToActForEndsWithEightAndChangesNothing)
{
    PlantSpread();
    struct Row {
        std::wstring facts;
        std::wstring arguments;
        const char* line;
    };
    const Row rows[] = {
        {L"", L"/logs:on /user:S-1-5-21-7-7-7-999999", "No profile on this machine has the SID S-1-5-21-7-7-7-999999"},
        {L"", L"/collect /mask /zip /user:S-1-5-21-7-7-7-999999", "No profile on this machine has the SID"},
        {L"system;console=", L"/logs:off", "No user is signed in at the console, and the tool runs as the system account"},
        {L"console=", L"/collect /user:console", "No user is signed in at the console (/user:console)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(WideToUtf8(row.facts + L" " + row.arguments));
        const GivenAccountFacts facts(row.facts);
        const ToolCommandRun run = Run(row.arguments);
        EXPECT_EQ(8u, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(row.line)) << run.output;
        EXPECT_EQ(kNothingSwitched, Switches());
        EXPECT_FALSE(TheirSwitch());
        ExpectPlantedLogsUntouched();
    }
    EXPECT_FALSE(FileSystem::Exists(output));
    EXPECT_FALSE(FileSystem::Exists(profile.Folder() + L"\\Desktop"));
}

// On a shared machine only an editor in the session of the user the run is for keeps their
// switches as they are; one that cannot be opened counts as in it.
TEST_F(SecondProfile, OnlyAnEditorInTheirSessionKeepsTheirSwitchesAsTheyAre)
{
    struct Row {
        const char* what;
        std::wstring facts;
        bool unopenable;
        DWORD exitCode;
    };
    const Row rows[] = {
        {"an editor in their session", L"session=2;user-session=2", false, 4},
        {"an editor that cannot be opened, the system telling the sessions", L"", true, 4},
        {"an editor in another session", L"session=1;user-session=2", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const GivenAccountFacts facts(row.facts);
        const StandInProcess editor(L"KelvoPDFEditor.exe", 0, row.unopenable);
        const std::optional<std::wstring> before = TheirSwitch();
        const ToolCommandRun on = Run(L"/logs:on /user:" + profile.Sid());
        EXPECT_EQ(row.exitCode, on.exitCode) << on.output;
        EXPECT_EQ(row.exitCode == 0 ? std::optional<std::wstring>(L"1") : before, TheirSwitch());
        if (row.exitCode == 0) {
            const ToolCommandRun off = Run(L"/logs:off /user:" + profile.Sid());
            EXPECT_EQ(0u, off.exitCode) << off.output;
            EXPECT_EQ(L"0", TheirSwitch().value_or(L"none"));
        }
    }
    EXPECT_EQ(kNothingSwitched, Switches());
}

// A user who is not signed in: the tool loads their NTUSER.DAT under a private name for the run
// and unloads it at its end, also when the run stops midway.
TEST_F(SecondProfile, ASignedOutUsersHiveIsLoadedForTheRunAndUnloadedAfterIt)
{
    // Their product settings, which the collection exports.
    WriteRegString(HKEY_USERS, 0, profile.UsersPath(std::wstring(kVersionKey) + L"\\Preferences\\General"),
                   L"bShowStartPage", L"1");
    WriteRegString(HKEY_USERS, 0, profile.UsersPath(std::wstring(kVersionKey) + L"\\Advanced"), L"nCacheSize", L"32");
    const std::wstring theirLog = profile.Folder() + L"\\AppData\\Local\\Kelvo PDF Editor\\editor.log";
    WriteTestFile(theirLog, "their log\r\n");
    profile.SignOut();
    const std::wstring privateName = PrivateHiveName(profile.Sid());
    const auto expectUnloaded = [&] {
        EXPECT_FALSE(RegKeyExists(HKEY_USERS, 0, privateName));
        EXPECT_FALSE(RegKeyExists(HKEY_USERS, 0, profile.Sid()));
    };

    const ToolCommandRun collect = Run(L"/collect /user:" + profile.Sid());
    EXPECT_EQ(0u, collect.exitCode) << collect.output;
    const std::wstring folder = profile.Folder() + L"\\Desktop\\KelvoExtractInfo";
    EXPECT_EQ("their log\r\n", ReadFileText(folder + L"\\AppdataLocal\\editor.log"));
    const std::string exported = ReadFileText(folder + L"\\Advance.reg");
    const std::wstring advanced(reinterpret_cast<const wchar_t*>(exported.data()), exported.size() / sizeof(wchar_t));
    EXPECT_NE(std::wstring::npos, advanced.find(L"\"nCacheSize\"=\"32\"")) << "read from their loaded hive";
    expectUnloaded();

    // Stopped midway, after the load: the editor runs, the folder holds the first collection.
    {
        const StandInProcess editor;
        const ToolCommandRun on = Run(L"/logs:on /user:" + profile.Sid());
        EXPECT_EQ(4u, on.exitCode) << on.output;
        expectUnloaded();
    }
    const ToolCommandRun again = Run(L"/collect /user:" + profile.Sid());
    EXPECT_EQ(3u, again.exitCode) << again.output;
    expectUnloaded();
}

// Run as the system account without /user:, the tool acts for the user at the console.
TEST_F(SecondProfile, TheSystemAccountActsForTheConsolesUser)
{
    const GivenAccountFacts facts(L"system;console=" + profile.Sid());
    const ToolCommandRun on = Run(L"/logs:on");
    EXPECT_EQ(0u, on.exitCode) << on.output;
    EXPECT_EQ(L"1", TheirSwitch().value_or(L"none"));
    EXPECT_EQ(kNothingSwitched, Switches());
    const ToolCommandRun off = Run(L"/logs:off /user:console");
    EXPECT_EQ(0u, off.exitCode) << off.output;
    EXPECT_EQ(L"0", TheirSwitch().value_or(L"none"));
}

} // namespace
