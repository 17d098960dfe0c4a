/*
 * Tests the two log switches that LogFileManager keeps on disk: a trace.lib file in the service's
 * log folder for the update log and an EnableLogging folder in the install folder for the preview
 * log. Each test puts these markers into some state, drives the manager and then looks at the
 * disk, the return codes and the tool log. The Record calls take down the state found at the
 * start, the Set calls make or remove a marker, and CloseFileLogSwitches removes both. LogPlaces
 * supplies the wiped places and the manager.
 */
#include "tests/logs/LogPlaces.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "tests/support/HeldFile.h"
#include "tests/support/ToolLogReader.h"

namespace {

class FileLogSwitches : public LogPlaces {
protected:
    std::wstring TraceMarker() const { return serviceLog + L"\\trace.lib"; }
    // install is joined without a separator because it already ends in one; serviceLog does not
    // and gets its own.
    std::wstring PreviewMarker() const { return install + L"Shell Extensions\\EnableLogging"; }
};

TEST_F(FileLogSwitches, StartStatesAreRecordedOnceAndNamedAtClose)
{
    struct Case {
        bool updateOn;
        bool previewOn;
        const wchar_t* onAtStart;
    };
    // With both on, the update log is named first. Nothing on gives an empty text, the same as
    // before any recording, so the first row alone cannot tell a recorded state from none.
    const Case cases[] = {
        {false, false, L""},
        {true, false, L"Upate"},
        {false, true, L"Preview"},
        {true, true, L"Upate, Preview"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "update " << c.updateOn << ", preview " << c.previewOn);
        // The case before left its markers flipped: after the row with both off, both are on.
        // Without this removal the next row, with only the update log on, would start with the
        // preview marker too.
        FileSystem::RemoveTree(TraceMarker());
        FileSystem::RemoveTree(PreviewMarker());
        if (c.updateOn)
            WriteTestFile(TraceMarker(), "");
        if (c.previewOn)
            FileSystem::MakeDirectories(PreviewMarker());

        // A manager keeps the first state it recorded, so each case needs a new one; the fixture's
        // manager would carry the first row's answer into the others.
        LogFileManager fresh(regInfo.get(), RunningUserProfile());
        EXPECT_EQ(L"", fresh.GetFileLogSwitchesOnAtStart()) << "nothing recorded yet";
        EXPECT_EQ(Success, fresh.RecordUpdateLogState());
        EXPECT_EQ(Success, fresh.RecordPreviewLogState());
        EXPECT_EQ(c.updateOn, fresh.IsUpdateLogOn());
        EXPECT_EQ(c.previewOn, fresh.IsPreviewLogOn());

        // Flipping the markers afterwards does not change what was recorded.
        EXPECT_EQ(Success, fresh.SetUpdateLog(!c.updateOn));
        EXPECT_EQ(Success, fresh.SetPreviewLog(!c.previewOn));
        // This second recording meets the flipped markers and must not replace the first. In the
        // row {true, false} the trace file is gone and the preview folder is there by now, yet the
        // text is still that of the update log alone.
        EXPECT_EQ(Success, fresh.RecordUpdateLogState());
        EXPECT_EQ(Success, fresh.RecordPreviewLogState());
        EXPECT_EQ(c.onAtStart, fresh.GetFileLogSwitchesOnAtStart());
    }
}

TEST_F(FileLogSwitches, PreviewMarkerLeftAsAFileBecomesAFolder)
{
    WriteTestFile(PreviewMarker(), "left by an old version");
    // Recording does more than read: it turns the file at the marker's path into a folder, and the
    // switch counts as on at the start.
    EXPECT_EQ(Success, manager->RecordPreviewLogState());
    EXPECT_TRUE(FileSystem::IsDirectory(PreviewMarker()));
    EXPECT_EQ(L"Preview", manager->GetFileLogSwitchesOnAtStart());
}

TEST_F(FileLogSwitches, CheckBoxSwitchesBothAndCloseRemovesBoth)
{
    EXPECT_EQ(Success, manager->SetUpdateLog(true));
    EXPECT_EQ(Success, manager->SetPreviewLog(true));
    EXPECT_TRUE(FileSystem::IsRegularFile(TraceMarker()));
    EXPECT_EQ("", ReadFileText(TraceMarker()));
    EXPECT_TRUE(FileSystem::IsDirectory(PreviewMarker()));

    // Ticking again changes nothing; a marker with old content is emptied.
    WriteTestFile(PreviewMarker() + L"\\handler.log", "kept");
    WriteTestFile(TraceMarker(), "stale");
    EXPECT_EQ(Success, manager->SetUpdateLog(true));
    EXPECT_EQ(Success, manager->SetPreviewLog(true));
    EXPECT_EQ("", ReadFileText(TraceMarker()));
    EXPECT_TRUE(FileSystem::Exists(PreviewMarker() + L"\\handler.log"));

    EXPECT_EQ(Success, manager->SetUpdateLog(false));
    EXPECT_EQ(Success, manager->SetPreviewLog(false));
    EXPECT_FALSE(manager->IsUpdateLogOn());
    EXPECT_FALSE(manager->IsPreviewLogOn());
    // Switching off takes away the marker only, never the folder it lies in.
    EXPECT_TRUE(FileSystem::IsDirectory(install + L"Shell Extensions"));

    // Both markers were just removed, so they are made again to give the close something to
    // remove.
    EXPECT_EQ(Success, manager->SetUpdateLog(true));
    EXPECT_EQ(Success, manager->SetPreviewLog(true));
    EXPECT_EQ(Success, manager->CloseFileLogSwitches());
    EXPECT_FALSE(FileSystem::Exists(TraceMarker()));
    EXPECT_FALSE(FileSystem::Exists(PreviewMarker()));
    EXPECT_EQ(Success, manager->CloseFileLogSwitches()) << "nothing left to remove";
}

TEST_F(FileLogSwitches, SwitchingTheUpdateLogOffStillCreatesItsFolder)
{
    // SetUp has wiped this folder, so if it exists later, the call below made it.
    ASSERT_FALSE(FileSystem::Exists(serviceLog));
    EXPECT_EQ(Success, manager->SetUpdateLog(false));
    EXPECT_TRUE(FileSystem::IsDirectory(serviceLog));
    EXPECT_FALSE(FileSystem::Exists(TraceMarker()));
}

TEST_F(FileLogSwitches, MarkerThatCannotBeMadeIsInsufficientPrivileges)
{
    // "Shell Extensions" taken by a file: the marker folder cannot be created below it.
    WriteTestFile(install + L"Shell Extensions", "not a folder");
    EXPECT_EQ(InsufficientPrivileges, manager->SetPreviewLog(true));
    // The service's log folder taken by a file: neither the folder nor the marker can be made.
    WriteTestFile(serviceLog, "not a folder");
    EXPECT_EQ(InsufficientPrivileges, manager->SetUpdateLog(true));

    EXPECT_TRUE(LinesContaining(NewToolLogLines(), "[ERROR] file sys err: "));
}

// The update service may hold its marker open, sharing reading and writing but not deletion:
// switching on still works, the marker being emptied in place rather than replaced.
TEST_F(FileLogSwitches, UpdateMarkerHeldOpenByTheServiceCanBeSwitchedOn)
{
    WriteTestFile(TraceMarker(), "written by the service");
    const HeldFile held(TraceMarker(), L"readwrite");
    // The result is dropped on purpose: reading the lines so far leaves only those of the
    // switching on for the check at the end.
    NewToolLogLines();
    EXPECT_EQ(Success, manager->SetUpdateLog(true));
    EXPECT_EQ("", ReadFileText(TraceMarker()));
    EXPECT_TRUE(manager->IsUpdateLogOn());
    EXPECT_TRUE(LinesContaining(NewToolLogLines(), " err: ", 0));
}

TEST_F(FileLogSwitches, MarkerHeldByTheServiceFailsSwitchingOffAndEndsTheClose)
{
    ASSERT_EQ(Success, manager->SetUpdateLog(true));
    ASSERT_EQ(Success, manager->SetPreviewLog(true));
    {
        const HeldFile held(TraceMarker());
        NewToolLogLines();
        EXPECT_EQ(InsufficientPrivileges, manager->SetUpdateLog(false));
        // The same held file gives another code here than from SetUpdateLog, which reports missing
        // privileges.
        EXPECT_EQ(FileSystemError, manager->CloseFileLogSwitches());
        EXPECT_TRUE(FileSystem::Exists(TraceMarker()));
        EXPECT_TRUE(FileSystem::IsDirectory(PreviewMarker())) << "the close ends before the preview marker";
        // One line comes from the failed switching off and one from the failed close.
        EXPECT_TRUE(LinesContaining(NewToolLogLines(), "[ERROR] file sys err: ", 2));
    }
    // The holder ended with the block above, so a close that failed can be repeated and then
    // removes both markers.
    EXPECT_EQ(Success, manager->CloseFileLogSwitches());
    EXPECT_FALSE(FileSystem::Exists(TraceMarker()));
    EXPECT_FALSE(FileSystem::Exists(PreviewMarker()));
}

} // namespace
