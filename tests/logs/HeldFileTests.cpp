/*
 * Runs a collection and then a clean-up while a second process holds three planted log files open,
 * and checks that both carry on past them. The expected output is the full planted tree less the
 * held files, and the tool log shows how each failure was reported.
 */
#include "tests/support/HeldFile.h"
#include "tests/logs/LogPlaces.h"

#include "core/FileSystem.h"

#include <algorithm>

namespace {

class FilesHeldByTheProduct : public LogPlaces {
protected:
    // Counts lines, not occurrences: a line holding the text twice counts once.
    static std::size_t CountContaining(const std::vector<std::string>& lines, const std::string& text)
    {
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
};

TEST_F(FilesHeldByTheProduct, DoNotStopTheCollectionOrTheCleanUp)
{
    PlantSpread();
    // The holders live until the test body ends, so they cover both calls and are gone before
    // TearDown wipes the places.
    const HeldFile heldInFolder(localProduct + L"\\editor.log");
    const HeldFile heldSingle(desktop + L"\\Quillmark.Log");
    const HeldFile heldCrashDump(localProduct + L"\\CRASH.DMP");

    EXPECT_EQ(Success, manager->CollectLogs());
    // Read before the clean-up, so that the counts below are those of the collection alone.
    const std::vector<std::string> collectLines = NewToolLogLines();
    EXPECT_EQ(2u, CountContaining(collectLines, "[ERROR] file process err: ")); // editor.log and CRASH.DMP
    EXPECT_EQ(1u, CountContaining(collectLines, "[ERROR] file sys err: "));     // Quillmark.Log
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

} // namespace
