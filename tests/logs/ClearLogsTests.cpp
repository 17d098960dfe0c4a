/*
 * Checks what clearing the logs deletes, what it leaves and what it writes to the tool log. The
 * ClearLogs cases plant files in the places of the rows, collect them and then clear, because they
 * also check that the collected output survives. ClearOneRow skips planting and collecting and
 * calls the manager directly on a single path. It works below the user's AppData folder, so it
 * removes the editor's folder before and after each case.
 */
#include "tests/logs/LogPlaces.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "tests/support/ToolLogReader.h"

namespace {

using ClearLogs = LogPlaces;

// A case about one row's place that needs no installation: without a product, the editor's name
// is all the table needs for the rows below the user's AppData folder.
class ClearOneRow : public ::testing::Test {
protected:
    // The manager already holds a pointer to regInfo_ here, so the product type is set before a
    // test body uses the manager. The removal clears what a broken earlier run may have left.
    void SetUp() override
    {
        regInfo_.SetProductType(ProductTypeEditor);
        FileSystem::RemoveTree(localProduct);
    }
    void TearDown() override { FileSystem::RemoveTree(localProduct); }

    PrivateToolLog log_; // first: the others log from their constructors
    // Declared before the manager, which takes its address: it is built first and destroyed last.
    GetProductRegInfo regInfo_;
    LogFileManager manager{&regInfo_, RunningUserProfile()};
    const std::wstring localProduct = RunningUserProfile().AppDataRoot() + L"\\Local\\Kelvo PDF Editor";
};

TEST_F(ClearLogs, AfterCollectionOnlyWhatTheRowsOwnIsDeleted)
{
    PlantSpread();
    ASSERT_EQ(Success, manager->CollectLogs());
    // Drops the lines of the collection, so that the counts below see the clean-up alone.
    NewToolLogLines();

    EXPECT_EQ(Success, manager->ClearLogs());
    for (const PlantedFile& file : planted)
        EXPECT_EQ(file.survivesClear, FileSystem::Exists(file.source)) << testing::PrintToString(file.source);
    for (const std::wstring& folder :
         {localProduct + L"\\glog", roamingVendor + L"\\AIP\\mip", roamingVendor + L"\\Evergreen\\AIP",
          roamingVendor + L"\\Evergreen\\Kelvo PDF Creator\\Composer-Log", roamingProduct + L"\\CaptureLog",
          appData + L"\\Local\\Microsoft\\MSIPC\\Logs", roamingProduct + L"\\Log"})
        EXPECT_FALSE(FileSystem::Exists(folder)) << testing::PrintToString(folder);
    // The row owns Composer-Log and not the folder around it, so the parent has to stay.
    EXPECT_TRUE(FileSystem::IsDirectory(roamingVendor + L"\\Evergreen\\Kelvo PDF Creator"));

    // The collected output is untouched.
    const Tree expected = ExpectedOutput();
    EXPECT_EQ(expected.files, ReadTree(output).files);

    const std::vector<std::string> lines = NewToolLogLines();
    EXPECT_TRUE(LinesContaining(lines, "[INFO] delete folder: " + Logged(localProduct + L"\\glog") + "\n", 1));
    EXPECT_TRUE(LinesContaining(lines, "[INFO] delete file: " + Logged(desktop + L"\\Tagwise.Log") + "\n", 1));
    std::string quoted = Logged(localProduct + L"\\editor.log");
    // Doubles each backslash, as the expected log line has them: "a\b" becomes "a\\b". The search
    // goes on at + 2, past the inserted and the original one; a smaller step would find the same
    // backslash again without end.
    for (std::size_t at = quoted.find('\\'); at != std::string::npos; at = quoted.find('\\', at + 2))
        quoted.insert(at, "\\");
    EXPECT_TRUE(LinesContaining(lines, "[INFO] delete file: \"" + quoted + "\"\n", 1));

    EXPECT_EQ(Success, manager->ClearLogs()) << "second clean-up";
    EXPECT_TRUE(LinesContaining(NewToolLogLines(), "delete ", 0)) << "a second clean-up finds nothing";
}

TEST_F(ClearOneRow, WholeFolderRowThatIsAFileFailsAndKeepsIt)
{
    WriteTestFile(localProduct + L"\\glog", "a file, not a folder");
    EXPECT_EQ(FileSystemError, manager.ClearLogs());
    EXPECT_TRUE(FileSystem::IsRegularFile(localProduct + L"\\glog"));
    // The line is logged even though the deletion fails, so it announces an attempt and not a
    // success.
    EXPECT_TRUE(LinesContaining(log_.NewLines(), "[INFO] delete folder: " + WideToUtf8(localProduct + L"\\glog") + "\n", 1));
}

TEST_F(ClearLogs, SaveFolderInsideAWholeFolderRowIsNotCleared)
{
    PlantSpread();
    // The row would delete the whole glog folder and the collection inside it.
    const std::wstring inside = localProduct + L"\\glog\\collected here";
    manager->SetSavePath(inside);
    ASSERT_EQ(Success, manager->CollectLogs()) << "the output inside the copied tree is not copied into itself";
    EXPECT_TRUE(FileSystem::Exists(inside + L"\\glog\\app.log"));
    EXPECT_FALSE(FileSystem::Exists(inside + L"\\glog\\collected here"));

    EXPECT_EQ(Success, manager->ClearLogs());
    EXPECT_TRUE(FileSystem::Exists(inside + L"\\AIP\\Tagwise.Log"));
    // The row is skipped as a whole: even the log that was there before the collection stays.
    EXPECT_TRUE(FileSystem::Exists(localProduct + L"\\glog\\app.log"));
}

} // namespace
