// One run of the tool without a window: what it collects and what it then clears, as both faces
// call it. The stand-in product is installed and its log places planted (LogPlaces).
#include "app/run/ToolRun.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "logs/HiddenUserName.h"
#include "product/GetProductRegInfo.h"
#include "tests/logs/LogPlaces.h"
#include "tests/support/HeldFile.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/SmallFileSystem.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <random>

namespace {

// What a face would be told, and a hook into the moment a step begins.
class RecordingRunObserver : public IRunObserver {
public:
    void StepBegins(RunStep step, const std::wstring&) override
    {
        if (onStep)
            onStep(step);
    }
    void Result(const std::wstring& text, ErrorCode code) override { results.push_back(ResultMessageText(text, code)); }
    void Warning(const std::wstring& text) override { warnings.push_back(text); }
    void Progress(std::size_t, std::size_t) override {}
    void OldLogsCleared(const LogFileManager::ClearOutcome& outcome) override { cleared = outcome; }
    void SwitchesWereOn(const std::wstring&) override {}
    void LeakChecked(const LeakCheckResult& result) override { leakCheck = result; }

    std::function<void(RunStep)> onStep;
    std::vector<std::wstring> results;
    std::vector<std::wstring> warnings;
    std::optional<LogFileManager::ClearOutcome> cleared;
    std::optional<LeakCheckResult> leakCheck;
};

// A later write time than the file had, as the product's next line would give it.
void TouchLater(const std::wstring& path)
{
    const UniqueFile file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    FILETIME written{};
    ASSERT_TRUE(::GetFileTime(file.get(), nullptr, nullptr, &written));
    ULARGE_INTEGER later{};
    later.LowPart = written.dwLowDateTime;
    later.HighPart = written.dwHighDateTime;
    later.QuadPart += 10000000ULL * 60; // a minute on
    written.dwLowDateTime = later.LowPart;
    written.dwHighDateTime = later.HighPart;
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &written));
}

class ToolRunTest : public LogPlaces {
protected:
    // Opens the run as the command line does, into folder.
    void Open(const std::wstring& folder)
    {
        ASSERT_EQ(RunRefusal::None, run.Open(folder));
        run.UseOutputFolder(folder);
    }

    RecordingRunObserver observer;
    ToolRun run{observer, [](const UserProfile&) { return std::make_unique<GetProductRegInfo>(); }, RunningUserProfile()};
};

// The product goes on writing while the tool collects: a log that appears, or grows, after its
// copy was made is not in the output as it is now, so it is not deleted.
TEST_F(ToolRunTest, TheCleanUpAfterACollectionKeepsWhatWasWrittenSince)
{
    PlantSpread();
    const std::wstring appeared = localProduct + L"\\editor-new.log"; // a row that takes .log files
    const std::wstring grown = localProduct + L"\\glog\\2024\\03\\trace.bin"; // inside a whole folder
    ASSERT_TRUE(FileSystem::Exists(grown)) << "planted by the spread";
    Open(output);
    observer.onStep = [&](RunStep step) {
        if (step != RunStep::ClearOldLogs)
            return;
        WriteTestFile(appeared, "written after the copy");
        TouchLater(grown);
    };
    NewToolLogLines();

    ASSERT_TRUE(run.Collect(output, false));

    EXPECT_TRUE(FileSystem::Exists(appeared));
    EXPECT_TRUE(FileSystem::Exists(grown));
    ASSERT_TRUE(observer.cleared.has_value());
    EXPECT_EQ(2u, observer.cleared->kept);
    EXPECT_EQ(Success, observer.cleared->code);
    for (const PlantedFile& file : planted) {
        if (file.source != grown) {
            EXPECT_EQ(file.survivesClear, FileSystem::Exists(file.source)) << WideToUtf8(file.source);
        }
    }
    // What the clean-up deletes of the whole folder goes; the folders that lead to what stays, stay.
    EXPECT_FALSE(FileSystem::Exists(localProduct + L"\\glog\\app.log"));
    EXPECT_FALSE(FileSystem::Exists(localProduct + L"\\glog\\empty"));
    const std::vector<std::string> lines = NewToolLogLines();
    EXPECT_TRUE(LinesContaining(lines, "keep file: " + HideUserName(appeared, user) + " (not collected)", 1));
    EXPECT_TRUE(LinesContaining(lines, "keep file: " + HideUserName(grown, user) + " (written since it was collected)", 1));
}

// A copy that fails (the output's disk is full) leaves the log where it was; the rest is cleared.
TEST_F(ToolRunTest, ALogWhoseCopyFailedIsNotCleared)
{
    const TempFolder work(L"C:\\");
    const SmallFileSystem disk(work / L"small", 1);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system needs root to mount";
    const std::wstring folder = work / L"small\\Out";
    const std::wstring bigInTree = localProduct + L"\\glog\\big.log";     // a whole folder's file
    const std::wstring bigInFolder = localProduct + L"\\big-editor.log";  // a row of .log files
    const std::wstring small = localProduct + L"\\glog\\small.log";
    WriteTestFile(bigInTree, RandomBytes(700 * 1024));
    WriteTestFile(bigInFolder, RandomBytes(700 * 1024));
    WriteTestFile(small, "fits");
    Open(folder);

    run.Collect(folder, false);

    // The whole folder comes first and fills the disk; the second big log finds no room.
    EXPECT_FALSE(FileSystem::Exists(bigInTree)) << "collected, so cleared";
    EXPECT_FALSE(FileSystem::Exists(small)) << "collected, so cleared";
    EXPECT_EQ(RandomBytes(700 * 1024), ReadFileText(bigInFolder)) << "not collected, so kept as it was";
    ASSERT_TRUE(observer.cleared.has_value());
    EXPECT_EQ(1u, observer.cleared->kept); // its line is lost with the full disk that holds the tool log
}

} // namespace

namespace {

nlohmann::json ReadManifest(const std::wstring& folder)
{
    return nlohmann::json::parse(ReadFileText(folder + L"\\manifest.json"));
}

// The row of the manifest whose place ends with ending.
const nlohmann::json* RowEndingWith(const nlohmann::json& manifest, const std::string& ending)
{
    for (const nlohmann::json& row : manifest["collection"]["rows"]) {
        const std::string place = row["place"];
        if (place.size() >= ending.size() && place.compare(place.size() - ending.size(), ending.size(), ending) == 0)
            return &row;
    }
    return nullptr;
}

const nlohmann::json* FileNamed(const nlohmann::json& list, const std::string& path)
{
    for (const nlohmann::json& file : list) {
        if (file["path"] == path)
            return &file;
    }
    return nullptr;
}

// A held log, a missing place and a failed export each appear with their reason; every file of
// the folder is listed with its size, the user's name hidden.
TEST_F(ToolRunTest, TheManifestSaysWhatWasCollectedAndWhatWasNotAndWhy)
{
    PlantSpread();
    const std::wstring held = desktop + L"\\Glancer.log";
    WriteTestFile(held, "held by the product");
    FileSystem::RemoveTree(roamingProduct + L"\\CaptureLog");
    FileSystem::MakeDirectories(output + L"\\Preferences.reg"); // the export cannot write its file
    Open(output);
    NewToolLogLines();
    {
        const HeldFile holding(held);
        ASSERT_TRUE(run.Collect(output, false));
    }

    const nlohmann::json manifest = ReadManifest(output);
    EXPECT_EQ(1, manifest["format"]);
    const nlohmann::json* heldRow = RowEndingWith(manifest, "Glancer.log");
    ASSERT_NE(nullptr, heldRow) << manifest.dump(2);
    EXPECT_EQ(0, (*heldRow)["copied"]);
    ASSERT_EQ(1u, (*heldRow)["skipped"].size());
    EXPECT_EQ("held by another process", (*heldRow)["skipped"][0]["reason"]);
    EXPECT_EQ(1, (*heldRow)["cleared"]["keptNotCollected"]);
    EXPECT_TRUE(FileSystem::Exists(held));
    const nlohmann::json* missing = RowEndingWith(manifest, "CaptureLog");
    ASSERT_NE(nullptr, missing);
    EXPECT_FALSE((*missing)["placeFound"]);
    EXPECT_EQ(0, (*missing)["found"]);

    bool sawPreferences = false;
    for (const nlohmann::json& file : manifest["writtenFiles"]) {
        if (file["file"] == "Preferences.reg") {
            sawPreferences = true;
            EXPECT_FALSE(file["written"]);
            EXPECT_EQ("Export registry-Preferences failure.", file["failure"]);
            EXPECT_GT(0, file["code"].get<int>());
        } else if (file["file"] == "KelvoPDFEditorInfo.txt") {
            EXPECT_TRUE(file["written"]) << file.dump();
        }
    }
    EXPECT_TRUE(sawPreferences) << manifest["writtenFiles"].dump();

    // Every file, with its size; the file named like the user has its name hidden.
    const Tree collected = ReadTreeWithToolLogs(output);
    std::size_t listed = 0;
    for (const auto& [name, content] : collected.files) {
        if (name == L"manifest.json")
            continue;
        std::string path = HideUserName(name, user);
        std::replace(path.begin(), path.end(), '\\', '/');
        const nlohmann::json* file = FileNamed(manifest["files"], path);
        ASSERT_NE(nullptr, file) << path;
        if (name.rfind(L"toollog_", 0) != 0) {
            EXPECT_EQ(content.size(), (*file)["size"].get<std::size_t>()) << path;
        }
        ++listed;
    }
    EXPECT_EQ(listed, manifest["files"].size());
    EXPECT_EQ(std::string::npos, manifest["files"].dump().find(WideToUtf8(L"\\" + user + L".log")));
    ASSERT_EQ(1u, manifest["units"].size());
    EXPECT_EQ("collect", manifest["units"][0]["unit"]);
    EXPECT_EQ('Z', manifest["units"][0]["end"].get<std::string>().back());
    EXPECT_TRUE(LinesContaining(NewToolLogLines(), "[INFO] manifest: ", 1));
}

// After masking the leak check looks at every file and name: the name in a binary file, in a
// text file masking does not cover, in another case, and in a file's name.
TEST_F(ToolRunTest, TheLeakCheckFindsTheNameWhereverMaskingLeftIt)
{
    PlantSpread();
    std::string utf16Name;
    for (const wchar_t c : user) {
        utf16Name += static_cast<char>(c & 0xFF);
        utf16Name += static_cast<char>(c >> 8);
    }
    std::wstring upper = user;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    WriteTestFile(localProduct + L"\\crash.dmp", std::string("\x01\x02", 2) + utf16Name + "\x00" + WideToUtf8(upper));
    Open(output);
    ASSERT_TRUE(run.Collect(output, true));
    WriteTestFile(output + L"\\Temp\\notes.dat", "written by " + WideToUtf8(user));

    ASSERT_EQ(Success, run.Mask(output));

    const nlohmann::json manifest = ReadManifest(output);
    const nlohmann::json& leakCheck = manifest["leakCheck"];
    ASSERT_TRUE(leakCheck["ran"]) << leakCheck.dump(2);
    ASSERT_TRUE(leakCheck["checked"]);
    const nlohmann::json* dump = FileNamed(leakCheck["files"], "Dump/crash.dmp");
    ASSERT_NE(nullptr, dump) << leakCheck.dump(2);
    EXPECT_EQ(2, (*dump)["inContent"]) << "as UTF-16, and in upper case as UTF-8";
    const nlohmann::json* notes = FileNamed(leakCheck["files"], "Temp/notes.dat");
    ASSERT_NE(nullptr, notes);
    EXPECT_EQ(1, (*notes)["count"]);
    const nlohmann::json* named = FileNamed(leakCheck["files"], "AppdataRoaming/***.log");
    ASSERT_NE(nullptr, named) << leakCheck.dump(2);
    EXPECT_EQ(1, (*named)["inName"]);
    ASSERT_TRUE(observer.leakCheck.has_value());
    EXPECT_EQ(leakCheck["total"].get<std::uint64_t>(), observer.leakCheck->total);

    // The masked files carry their counts; the manifest itself never the name.
    const nlohmann::json* masked = FileNamed(manifest["files"], "AppdataRoaming/***.log");
    ASSERT_NE(nullptr, masked);
    EXPECT_TRUE((*masked)["masking"]);
    EXPECT_EQ(std::string::npos, ReadFileText(output + L"\\manifest.json").find("\\" + WideToUtf8(user) + "\\"));
    ASSERT_EQ(2u, manifest["units"].size());
    EXPECT_EQ("mask", manifest["units"][1]["unit"]);
}

TEST_F(ToolRunTest, AFolderOfTextsAloneHasNoLeftOverNameAfterMasking)
{
    const TempFolder folder;
    WriteTestFile(folder / L"a.txt", "C:\\Users\\" + WideToUtf8(user) + "\\x " + WideToUtf8(user) + " was here");
    std::string utf16 = "\xff\xfe";
    for (const wchar_t c : L"written by " + user) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    WriteTestFile(folder / L"sub\\b.log", utf16);
    Open(folder.path());

    ASSERT_EQ(Success, run.Mask(folder.path()));

    ASSERT_TRUE(observer.leakCheck.has_value());
    EXPECT_TRUE(observer.leakCheck->checked);
    EXPECT_EQ(0u, observer.leakCheck->total);
    const nlohmann::json manifest = ReadManifest(folder.path());
    const nlohmann::json* a = FileNamed(manifest["files"], "a.txt");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(2, (*a)["maskedPlaces"]["user name"]) << a->dump();
}

// The manifest is written like any file of the tool's: safely, and a failure is told.
TEST_F(ToolRunTest, AManifestThatCannotBeWrittenKeepsTheOldOneAndIsReported)
{
    const TempFolder folder;
    WriteTestFile(folder / L"a.txt", "mail ann@example.com");
    WriteTestFile(folder / L"manifest.json", "{\"format\": 1}");
    Open(folder.path());
    {
        const HeldFile holding(folder / L"manifest.json");
        run.Mask(folder.path());
    }
    EXPECT_EQ("{\"format\": 1}", ReadFileText(folder / L"manifest.json"));
    EXPECT_NE(observer.results.end(), std::find(observer.results.begin(), observer.results.end(),
                                                L"Save manifest error. [write file failure(-12)]"))
        << testing::PrintToString(observer.results);
    EXPECT_EQ(WriteFileFailure, run.FirstFailure());
}

// The dialog may mask another folder than it collected into: that folder's manifest says nothing
// of the collection.
TEST_F(ToolRunTest, EachFolderGetsAManifestOfItsOwn)
{
    PlantSpread();
    Open(output);
    ASSERT_TRUE(run.Collect(output, true));
    const TempFolder other;
    WriteTestFile(other / L"a.txt", "mail ann@example.com");

    ASSERT_EQ(Success, run.Mask(other.path()));

    const nlohmann::json manifest = ReadManifest(other.path());
    EXPECT_FALSE(manifest.contains("collection")) << manifest.dump(2);
    ASSERT_EQ(1u, manifest["units"].size());
    EXPECT_EQ("mask", manifest["units"][0]["unit"]);
    EXPECT_EQ("collect", ReadManifest(output)["units"][0]["unit"]) << "the collected folder's stays as it was";
}

} // namespace
