// One run of the tool without a window: what it collects and what it then clears, as both faces
// call it. The stand-in product is installed and its log places planted (LogPlaces).
#include "app/run/ToolRun.h"
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "logs/HiddenUserName.h"
#include "product/GetProductRegInfo.h"
#include "tests/logs/LogPlaces.h"
#include "tests/support/SmallFileSystem.h"

#include <windows.h>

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

    std::function<void(RunStep)> onStep;
    std::vector<std::wstring> results;
    std::vector<std::wstring> warnings;
    std::optional<LogFileManager::ClearOutcome> cleared;
};

// Bytes that do not compress.
std::string RandomBytes(std::size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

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
    ToolRun run{observer, [] { return std::make_unique<GetProductRegInfo>(); }};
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
