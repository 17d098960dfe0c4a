// The real program run unattended, as a deployment tool or a script runs it: a command line, the
// standard output redirected, no window. The stand-in editor is installed and its logs planted;
// what the program prints, its exit code and what it leaves behind are checked.
#include "app/SingleInstance.h"
#include "core/FileSystem.h"
#include "core/PathText.h"
#include "core/TextConversion.h"
#include "masking/DataMasking.h"
#include "tests/e2e/ProductSwitches.h"
#include "tests/e2e/ToolUnderTest.h"
#include "tests/logs/LogPlaces.h"
#include "tests/support/HeldFile.h"
#include "tests/support/ZipChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool IsMaskedType(const std::wstring& name)
{
    std::wstring extension = LowerCaseExtension(name);
    return extension == L".txt" || extension == L".log" || extension == L".ipclog" || extension == L".miplog";
}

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

TEST_F(ToolCommandLine, LogsOnSwitchesOnAndLogsOffSwitchesEverythingOffNamingWhatWasOn)
{
    const ToolCommandRun on = Run(L"/logs:on");
    EXPECT_EQ(0u, on.exitCode) << on.output;
    EXPECT_EQ(kRegistrySwitchesOn, Switches()) << "the switches stay on after the tool has ended";
    EXPECT_NE(std::string::npos, on.output.find("Result: 0, success")) << on.output;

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
    const DataMasking masking(user);
    for (auto& [name, content] : expected.files) {
        if (IsMaskedType(name))
            content = masking.MaskPersonalData(content);
    }
    for (const wchar_t* added : {L"KelvoPDFEditorInfo.txt", L"Preferences.reg", L"Advance.reg"}) {
        ASSERT_EQ(1u, collected.files.count(added)) << WideToUtf8(added);
        expected.files[added] = collected.files.at(added);
    }
    EXPECT_EQ(expected.folders, collected.folders);
    EXPECT_EQ(expected.files, collected.files);
    EXPECT_NE(std::string::npos, collected.files.at(L"KelvoPDFEditorInfo.txt").find("Type: Kelvo PDF Editor\r\n"));

    // The old logs are cleared as by the dialog, and nothing was switched.
    for (const PlantedFile& file : planted)
        EXPECT_EQ(file.survivesClear, FileSystem::Exists(file.source)) << WideToUtf8(file.source);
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
    EXPECT_EQ(ExpectedOutput().files.size() + 3, ReadTree(output).files.size()) << "into the default output folder";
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
        EXPECT_EQ(file.survivesClear, FileSystem::Exists(file.source)) << WideToUtf8(file.source);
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
    {
        const StandInProcess editor;
        for (const wchar_t* command : {L"/logs:on", L"/logs:off", L"/collect"})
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

// The archive is written to a replacement file: a failure while packing leaves no half archive,
// an old archive as it was and the folder as collected.
TEST_F(ToolCommandLine, AFailureWhilePackingLeavesNoArchiveAndTheFolderAsCollected)
{
    PlantSpread();
    const std::wstring folder = work() / L"Collection";
    const std::wstring locked = folder + L"\\locked.bin";
    WriteTestFile(locked, "held without sharing");
    const std::wstring archive = folder + L".zip";
    {
        const HeldFile hold(locked); // no sharing: the packer cannot read it
        const ToolCommandRun first = Run(L"/collect /overwrite /out:" + folder + L" /zip");
        EXPECT_EQ(static_cast<DWORD>(-22), first.exitCode) << first.output;
        EXPECT_NE(std::string::npos, first.output.find("Packing failed: ")) << first.output;
        EXPECT_FALSE(FileSystem::Exists(archive));

        WriteTestFile(archive, "an old archive");
        const ToolCommandRun second = Run(L"/collect /overwrite /keep /out:" + folder + L" /zip");
        EXPECT_EQ(static_cast<DWORD>(-22), second.exitCode) << second.output;
        EXPECT_EQ("an old archive", FileSystem::ReadWholeFile(archive));
    }
    // Nothing but the archive and the folder: no temporary file is left beside them.
    EXPECT_EQ((std::vector<std::wstring>{L"Collection", L"Collection.zip"}), NamesIn(work().path()));

    const Tree collected = ReadTree(folder);
    EXPECT_EQ("held without sharing", collected.files.at(L"locked.bin"));
    EXPECT_EQ(ExpectedOutput().files.size() + 4, collected.files.size()) << "the collection, its three files, locked.bin";
}

} // namespace
