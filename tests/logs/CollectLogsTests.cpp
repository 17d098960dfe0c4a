/*
 * Runs the collection over planted files and compares the output folder, the progress reports and
 * the tool log with what the fixture expects. Most cases plant the spread, collect and then read
 * back the tree that ExpectedOutput describes. The failure cases check where a run stops and what
 * it has copied by then. The last two point the save folder at a place the rows read from and then
 * clear, since there a copy or a deletion could hit the collection itself.
 */
#include "tests/logs/LogPlaces.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ReplaceAll.h"
#include "core/TextConversion.h"
#include "tests/support/HeldFile.h"
#include "tests/support/ProgressChecks.h"
#include "tests/support/ToolLogReader.h"

namespace {

using CollectLogs = LogPlaces;

TEST_F(CollectLogs, EveryRowLandsInItsPlaceOfTheOutputFolder)
{
    PlantSpread();
    // The collection has to create the folder itself, so it must not be there beforehand.
    ASSERT_FALSE(FileSystem::Exists(output));
    ASSERT_EQ(Success, manager->CollectLogs());

    const Tree expected = ExpectedOutput();
    const Tree actual = ReadTree(output);
    EXPECT_EQ(expected.files, actual.files);
    // Folders are compared as well, because an extra empty one would not show among the files.
    EXPECT_EQ(expected.folders, actual.folders);
}

// Asked for progress, the collection reports the files it will copy as the total and each one
// copied; the result and the tool log are those of a collection without progress.
TEST_F(CollectLogs, ProgressCountsEveryCollectedFileOnceAndEndsAtTheTotal)
{
    PlantSpread();
    NewToolLogLines(); // the set-up's lines
    ProgressReports reports;
    ASSERT_EQ(Success, manager->CollectLogs([&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); }));
    const std::vector<std::string> withProgress = NewToolLogLines();

    const Tree expected = ExpectedOutput();
    EXPECT_EQ(expected.files, ReadTree(output).files);
    ExpectProgressAsSeen(reports, expected.files.size());

    // Progress adds nothing to the tool log.
    FileSystem::RemoveTree(output);
    // The output was removed first, so both runs start from the same state and their lines can be
    // compared.
    ASSERT_EQ(Success, manager->CollectLogs());
    const auto shape = [](const std::vector<std::string>& lines) {
        // In "[time] [INFO] text" the search finds the first bracket that closes, and + 2 steps to
        // the next one that opens, leaving "[INFO] text".
        std::vector<std::string> texts;
        for (const std::string& line : lines)
            texts.push_back(line.substr(line.find("] [") + 2)); // the time stamp cut off
        return texts;
    };
    EXPECT_EQ(shape(NewToolLogLines()), shape(withProgress));
}

// The total is the files the collection tries: a held file is tried (and counted done), a file
// that is its own copy is not, so the reports reach the total before the last one says so.
TEST_F(CollectLogs, ProgressTotalIsTheFilesTriedWhenSomeAreHeldOrInPlace)
{
    PlantSpread();
    // One held file lies in a folder that is copied as a whole, the other is collected as a single
    // file; neither ends the run.
    const HeldFile heldInFolder(localProduct + L"\\editor.log");
    const HeldFile heldSingle(desktop + L"\\Quillmark.Log");
    // The row of the service's .txt files writes them where they lie: service.txt is its own copy.
    const std::wstring saveFolder = install + L"Kelvo Service";
    manager->SetSavePath(saveFolder);
    ProgressReports reports;

    ASSERT_EQ(Success, manager->CollectLogs([&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); }));
    // One less than the expected files, for service.txt, which already lies in its place. The two
    // held files still count, since they are tried.
    ExpectProgressAsSeen(reports, ExpectedOutput().files.size() - 1);
    // Guards the index below: with fewer than two reports, size() - 2 would wrap round to a huge
    // number.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.back(), reports[reports.size() - 2]) << "the last file tried reaches the total";
    // This save folder lies in the installation and not in the usual output place, so the test
    // removes it itself.
    FileSystem::RemoveTree(saveFolder);
}

TEST_F(CollectLogs, ToolLogLinesHideTheUserName)
{
    PlantSpread();
    ASSERT_EQ(Success, manager->CollectLogs());
    const std::vector<std::string> lines = NewToolLogLines();

    EXPECT_TRUE(LinesContaining(lines, "] [INFO] collecting log: " + Logged(localProduct) + " [AppdataLocal]\n", 1));
    EXPECT_TRUE(LinesContaining(lines, "] [INFO] collecting log: " + Logged(localProduct + L"\\glog") + "\n", 1));
    // Spelled as the log source table builds it.
    const std::wstring userFile = appData + L"/Roaming/Kelvo Software/Evergreen/Kelvo PDF Editor\\Log\\" + user + L".log";
    EXPECT_TRUE(LinesContaining(lines, "] [INFO] copy file:" + Logged(userFile) + " to " +
                                           Logged(output + L"\\AppdataRoaming\\" + user + L".log") + "\n",
                                1));
    // Single files are logged as "copy" with level WARNING, files of a folder as "copy file:" with
    // level INFO. The forward slash after AIP is part of the expected text.
    EXPECT_TRUE(LinesContaining(lines, "] [WARNING] copy " + Logged(desktop + L"\\Tagwise.Log") + " to " +
                                           Logged(output + L"\\AIP/Tagwise.Log") + "\n",
                                1));
    // Checks the helper itself: if Logged left the name in, the comparisons above could still
    // match a log that shows it.
    EXPECT_NE(std::string::npos, Logged(userFile).find("***" + std::string(".log")));
    for (const std::string& line : lines) {
        // The search for the name is limited to the lines about collecting and copying; other
        // lines are not checked here.
        if (line.find("collecting log: ") != std::string::npos || line.find("copy ") != std::string::npos ||
            line.find("copy file:") != std::string::npos) {
            EXPECT_EQ(std::string::npos, line.find(WideToUtf8(user))) << line;
        }
    }
}

TEST_F(CollectLogs, SecondCollectionOverwritesAndKeepsOlderFiles)
{
    PlantSpread();
    ASSERT_EQ(Success, manager->CollectLogs());
    WriteTestFile(localProduct + L"\\editor.log", "newer");
    WriteTestFile(desktop + L"\\Tagwise.Log", "newer tag");
    // The source goes but its copy from the first run has to stay: a collection overwrites files
    // and does not empty the output folder.
    FileSystem::RemoveFile(localProduct + L"\\glog\\app.log");

    ASSERT_EQ(Success, manager->CollectLogs());
    EXPECT_EQ("newer", ReadFileText(output + L"\\AppdataLocal\\editor.log"));
    EXPECT_EQ("newer tag", ReadFileText(output + L"\\AIP\\Tagwise.Log"));
    EXPECT_EQ("planted " + WideToUtf8(localProduct + L"\\glog\\app.log"), ReadFileText(output + L"\\glog\\app.log"));
}

TEST_F(CollectLogs, MissingSaveFolderParentEndsTheRun)
{
    PlantSpread();
    // Two levels above "out" are missing, as the output folder itself does not exist yet. The
    // check below shows that none of them is created on the way.
    manager->SetSavePath(output + L"\\not made\\out");
    EXPECT_EQ(CopyFileFailure, manager->CollectLogs());
    EXPECT_FALSE(FileSystem::Exists(output));
    EXPECT_TRUE(LinesContaining(NewToolLogLines(), "[ERROR] file sys err: ", 1));
}

TEST_F(CollectLogs, SingleFileThatCannotBeCopiedEndsTheRun)
{
    PlantSpread();
    // A file where the Temp sub-folder belongs: log.txt cannot be copied into it.
    WriteTestFile(output + L"\\Temp", "in the way");

    EXPECT_EQ(CopyFileFailure, manager->CollectLogs());
    const Tree tree = ReadTree(output);
    // These lists follow the order in which the rows are collected; moving a row across the one
    // for log.txt means moving its file between them.
    for (const wchar_t* earlier : {L"glog\\app.log", L"AIP\\Tagwise.Log", L"rivurured.log"})
        EXPECT_EQ(1u, tree.files.count(earlier)) << "collected before the failure: " << testing::PrintToString(earlier);
    for (const wchar_t* later : {L"Quillmark.Log", L"KelPrint\\print.log", L"Dump\\CRASH.DMP", L"Flowbench\\flow.log"})
        EXPECT_EQ(0u, tree.files.count(later)) << "row after the failure: " << testing::PrintToString(later);

    const std::vector<std::string> lines = NewToolLogLines();
    EXPECT_TRUE(LinesContaining(lines, "[ERROR]", 1));
    // The error names the file with the user's name hidden.
    EXPECT_TRUE(LinesContaining(lines, "[ERROR] file sys err: cannot copy file: ", 1));
    // The source path stands in brackets in the error, with the user's name hidden as in the copy
    // lines.
    EXPECT_TRUE(LinesContaining(lines, "[" + Logged(temp + L"\\log.txt") + "]", 1));
    EXPECT_TRUE(LinesContaining(lines, "install_steps.log", 0)) << "the rows after it are not started";
}

TEST_F(CollectLogs, FilteredRowsWithoutAMatchingFileMakeNoSubFolder)
{
    // Each lies in a row's folder but passes none of its filters.
    for (const std::wstring& path :
         {serviceLog + L"\\update.log", localProduct + L"\\settings.ini", temp + L"\\KelPrint\\print.txt",
          temp + L"\\other.log", roamingProduct + L"\\macros\\readme.txt", install + L"Kelvo Service\\service.log"})
        WriteTestFile(path, "not collected");

    // Finding nothing still counts as success: the output folder is made, but it stays empty.
    ASSERT_EQ(Success, manager->CollectLogs());
    EXPECT_TRUE(FileSystem::IsDirectory(output));
    const Tree tree = ReadTree(output);
    EXPECT_TRUE(tree.files.empty());
    EXPECT_TRUE(tree.folders.empty()) << testing::PrintToString(tree.folders);
}

// Each case names a row's folder in another spelling, so comparing the paths as plain text would
// miss that they are the same place.
TEST_F(CollectLogs, SaveFolderThatIsARowFolderIsNeitherCopiedIntoItselfNorCleared)
{
    struct Case {
        std::wstring saveFolder;             // another spelling of a row's folder
        std::wstring selfCopy;               // what copying the row into itself would make ("" none)
        std::vector<std::wstring> kept;      // what the clean-up must leave
    };
    // The first differs in letter case and slashes, the second ends in "\.\", the third differs in
    // letter case. The third has no self-copy to look for, because that row writes straight into
    // the save folder and not into a sub-folder.
    const Case cases[] = {
        {appData + L"/local/KELVO PDF EDITOR/", localProduct + L"\\AppdataLocal",
         {localProduct + L"\\editor.log", localProduct + L"\\EDITOR2.LOG", localProduct + L"\\glog\\app.log"}},
        {roamingProduct + L"\\Log\\.\\", roamingProduct + L"\\Log\\AppdataRoaming",
         {roamingProduct + L"\\Log\\" + user + L".log", roamingProduct + L"\\Log\\plugins\\sign.log"}},
        {install + L"kelvo service", L"", {install + L"Kelvo Service\\service.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.saveFolder));
        WipePlaces();
        // The third case collects into this folder, so it starts without leftovers, as do the
        // other places.
        FileSystem::RemoveTree(install + L"Kelvo Service");
        PlantSpread();
        manager->SetSavePath(c.saveFolder);

        EXPECT_EQ(Success, manager->CollectLogs());
        if (!c.selfCopy.empty()) {
            EXPECT_FALSE(FileSystem::Exists(c.selfCopy));
        }
        EXPECT_EQ(Success, manager->ClearLogs());
        // Compares the content and not just the existence, so a file emptied by being copied onto
        // itself would be noticed.
        for (const std::wstring& path : c.kept)
            EXPECT_EQ("planted " + WideToUtf8(path), ReadFileText(path)) << testing::PrintToString(path);
        EXPECT_TRUE(FileSystem::Exists(c.saveFolder + L"\\AIP\\Tagwise.Log")) << "the collection survives";
    }
}

TEST_F(CollectLogs, SaveFolderOnTheDesktopKeepsTheDesktopFilesInPlace)
{
    PlantSpread();
    manager->SetSavePath(desktop);
    // Used below to know which names the collection puts on the desktop, so that they can be
    // removed again.
    const Tree expected = ExpectedOutput();

    EXPECT_EQ(Success, manager->CollectLogs());
    EXPECT_EQ(Success, manager->ClearLogs());
    EXPECT_EQ("planted " + WideToUtf8(desktop + L"\\Quillmark.Log"), ReadFileText(desktop + L"\\Quillmark.Log"))
        << "collected where it lies: neither copied onto itself nor deleted";
    EXPECT_FALSE(FileSystem::Exists(desktop + L"\\Tagwise.Log")) << "its copy lies in AIP";
    EXPECT_TRUE(FileSystem::Exists(desktop + L"\\AIP\\Tagwise.Log"));

    // The desktop itself must stay, so the output is removed by its top-level names. "AIP" goes
    // with its whole tree, which is why names with a backslash are passed over here and in the
    // loop for files.
    for (const std::wstring& folder : expected.folders) {
        if (folder.find(L'\\') == std::wstring::npos)
            FileSystem::RemoveTree(desktop + L"\\" + folder);
    }
    for (const auto& [name, content] : expected.files) {
        if (name.find(L'\\') == std::wstring::npos)
            FileSystem::RemoveFile(desktop + L"\\" + name);
    }
}

} // namespace
