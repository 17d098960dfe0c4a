// Collection and clean-up while the product holds some of its log files open.
#include "tests/logs/LogPlaces.h"

#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "tests/support/HeldFile.h"
#include "tests/support/ToolLogReader.h"

namespace {

using FilesHeldByTheProduct = LogPlaces;

TEST_F(FilesHeldByTheProduct, DoNotStopTheCollectionOrTheCleanUp)
{
    PlantSpread();
    const HeldFile heldInFolder(localProduct + L"\\editor.log");
    const HeldFile heldSingle(desktop + L"\\Quillmark.Log");
    const HeldFile heldCrashDump(localProduct + L"\\CRASH.DMP");

    EXPECT_EQ(Success, manager->CollectLogs());
    const std::vector<std::string> collectLines = NewToolLogLines();
    EXPECT_TRUE(LinesContaining(collectLines, "[ERROR] file process err: ", 2)); // editor.log and CRASH.DMP
    EXPECT_TRUE(LinesContaining(collectLines, "[ERROR] file sys err: ", 1));     // Quillmark.Log
    const Tree tree = ReadTree(output);
    EXPECT_EQ(0u, tree.files.count(L"AppdataLocal\\editor.log"));
    EXPECT_EQ(0u, tree.files.count(L"Quillmark.Log"));
    // Everything else, rows after the single file included, is collected.
    Tree expected = ExpectedOutput();
    for (const wchar_t* missing : {L"AppdataLocal\\editor.log", L"Quillmark.Log", L"Dump\\CRASH.DMP"})
        expected.files.erase(missing);
    EXPECT_EQ(expected.files, tree.files);

    // The clean-up deletes the rest and reports the one file of a .log folder it could not delete.
    EXPECT_EQ(FileSystemError, manager->ClearLogs());
    EXPECT_TRUE(FileSystem::Exists(localProduct + L"\\editor.log"));
    EXPECT_FALSE(FileSystem::Exists(localProduct + L"\\EDITOR2.LOG"));
    EXPECT_TRUE(FileSystem::Exists(localProduct + L"\\CRASHLOG.TXT")) << "not tried after the held dump";
    EXPECT_FALSE(FileSystem::Exists(temp + L"\\log.txt"));
}

// Only a file of a filtered folder, or a whole folder, left behind counts as a failed deletion;
// a single file or a crash report that cannot be deleted is logged and nothing more.
TEST_F(FilesHeldByTheProduct, DecideTheCleanUpResultByTheRowTheyBelongTo)
{
    struct Case {
        std::wstring held;
        ErrorCode result;
        const char* line; // the one line the held file causes
    };
    const Case cases[] = {
        {localProduct + L"\\glog\\2024\\03\\trace.bin", FileSystemError, "[WARNING] delete folder err: "},
        {localProduct + L"\\editor.log", FileSystemError, "[ERROR] file sys err: "},
        {temp + L"\\Kelvo_PDF_Editor_123.txt", FileSystemError, "[ERROR] file sys err: "},
        {localProduct + L"\\CRASH.DMP", Success, "[ERROR] file sys err: "},
        {desktop + L"\\Quillmark.Log", Success, "[ERROR] file sys err: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.held));
        WipePlaces();
        PlantSpread();
        const HeldFile held(c.held);
        NewToolLogLines();

        EXPECT_EQ(c.result, manager->ClearLogs());
        EXPECT_TRUE(FileSystem::Exists(c.held));
        const std::vector<std::string> lines = NewToolLogLines();
        EXPECT_TRUE(LinesContaining(lines, " err: ", 1));
        EXPECT_TRUE(LinesContaining(lines, c.line, 1));
        for (const std::string& line : lines) {
            if (line.find(c.line) != std::string::npos) {
                EXPECT_EQ(std::string::npos, line.find(WideToUtf8(user))) << "user name not hidden: " << line;
            }
        }
        // Every row is still visited.
        EXPECT_FALSE(FileSystem::Exists(localProduct + L"\\EDITOR2.LOG"));
        EXPECT_FALSE(FileSystem::Exists(temp + L"\\install_steps.log"));
        EXPECT_FALSE(FileSystem::Exists(flowbench + L"\\flow.log"));
    }
}

} // namespace
