#include "tests/logs/LogPlaces.h"

#include "core/FileSystem.h"
#include "core/TextConversion.h"

#include <algorithm>

namespace {

class ClearLogs : public LogPlaces {
protected:
    static bool Contains(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(ClearLogs, AfterCollectionOnlyWhatTheRowsOwnIsDeleted)
{
    PlantSpread();
    ASSERT_EQ(Success, manager->CollectLogs());
    NewToolLogLines();

    EXPECT_EQ(Success, manager->ClearLogs());
    for (const PlantedFile& file : planted)
        EXPECT_EQ(file.survivesClear, FileSystem::Exists(file.source)) << testing::PrintToString(file.source);
    for (const std::wstring& folder :
         {localProduct + L"\\glog", roamingVendor + L"\\AIP\\mip", roamingVendor + L"\\Evergreen\\AIP",
          roamingVendor + L"\\Evergreen\\Kelvo PDF Creator\\Composer-Log", roamingProduct + L"\\CaptureLog",
          appData + L"\\Local\\Microsoft\\MSIPC\\Logs", roamingProduct + L"\\Log"})
        EXPECT_FALSE(FileSystem::Exists(folder)) << testing::PrintToString(folder);
    EXPECT_TRUE(FileSystem::IsDirectory(roamingVendor + L"\\Evergreen\\Kelvo PDF Creator"));

    // The collected output is untouched.
    const Tree expected = ExpectedOutput();
    EXPECT_EQ(expected.files, ReadTree(output).files);

    const std::vector<std::string> lines = NewToolLogLines();
    EXPECT_TRUE(Contains(lines, "[INFO] delete folder: " + WideToUtf8(localProduct + L"\\glog")));
    EXPECT_TRUE(Contains(lines, "[INFO] delete file: " + WideToUtf8(desktop + L"\\Tagwise.Log")));
    std::string quoted = WideToUtf8(localProduct + L"\\editor.log");
    for (std::size_t at = quoted.find('\\'); at != std::string::npos; at = quoted.find('\\', at + 2))
        quoted.insert(at, "\\");
    EXPECT_TRUE(Contains(lines, "[INFO] delete file: \"" + quoted + "\""));

    EXPECT_EQ(Success, manager->ClearLogs()) << "second clean-up";
    EXPECT_FALSE(Contains(NewToolLogLines(), "delete ")) << "a second clean-up finds nothing";
}

TEST_F(ClearLogs, WholeFolderRowThatIsAFileFailsAndKeepsIt)
{
    WriteTestFile(localProduct + L"\\glog", "a file, not a folder");
    EXPECT_EQ(FileSystemError, manager->ClearLogs());
    EXPECT_TRUE(FileSystem::IsRegularFile(localProduct + L"\\glog"));
}

TEST_F(ClearLogs, SaveFolderInsideAWholeFolderRowIsNotCleared)
{
    PlantSpread();
    const std::wstring inside = localProduct + L"\\glog\\collected here";
    manager->SetSavePath(inside);
    ASSERT_EQ(Success, manager->CollectLogs()) << "the output inside the copied tree is not copied into itself";
    EXPECT_TRUE(FileSystem::Exists(inside + L"\\glog\\app.log"));
    EXPECT_FALSE(FileSystem::Exists(inside + L"\\glog\\collected here"));

    EXPECT_EQ(Success, manager->ClearLogs());
    EXPECT_TRUE(FileSystem::Exists(inside + L"\\AIP\\Tagwise.Log"));
    EXPECT_TRUE(FileSystem::Exists(localProduct + L"\\glog\\app.log"));
}

} // namespace
