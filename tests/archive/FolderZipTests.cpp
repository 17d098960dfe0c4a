/*
 * Packs small folder trees into zip archives on disk with PackFolder and judges the results with
 * readers other than the writer: Info-ZIP, Python, and a walk of the extracted files. PackedTree
 * builds one tree holding each kind of entry and packs it in SetUp, so its tests start from a
 * finished archive. The remaining tests make their own scratch folders to cover local time, links
 * and failures. The failure tests put a known file where the archive goes, make packing throw, and
 * then compare the folder with what it held before.
 */
#include "archive/FolderZip.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"
#include "tests/support/ZipChecks.h"
#include "tests/support/HeldFile.h"
#include "tests/support/RequiredCapability.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnixLink.h"
#include "tests/support/RandomBytes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <utility>

namespace {

// Every file and folder below folder by its entry name ('/' separated, folders with a trailing
// '/'): a file with its content, a folder with none.
using Tree = std::map<std::string, std::optional<std::string>>;

// Recurses depth first, passing the entry name so far as prefix. For example, data gives "data/",
// and the file random.bin inside it then gives "data/random.bin". A folder is entered before its
// children, so an empty one still leaves an entry.
void CollectTree(const std::wstring& folder, const std::string& prefix, Tree& tree)
{
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        const std::string name = prefix + WideToUtf8(entry.name);
        if (FileSystem::StatusOf(entry) == FileSystem::Type::Directory) {
            tree[name + "/"] = std::nullopt;
            CollectTree(entry.path, name + "/", tree);
        } else {
            tree[name] = FileSystem::ReadWholeFile(entry.path);
        }
    }
}

Tree TreeOf(const std::wstring& folder)
{
    Tree tree;
    CollectTree(folder, "", tree);
    return tree;
}

// The names come out in the map's order, which compares bytes: "empty folder/" precedes
// "empty.log" because a space sorts below a dot, and names starting with a non-ASCII letter come
// last. expectedNames_ has to be written in this same order.
std::vector<std::string> NamesOf(const Tree& tree)
{
    std::vector<std::string> names;
    for (const auto& entry : tree)
        names.push_back(entry.first);
    return names;
}

// Sets a file's last write time to a local date and time.
void SetLocalWriteTime(const std::wstring& path, SYSTEMTIME local)
{
    SYSTEMTIME universal{};
    FILETIME time{};
    // A null zone means the zone this process runs in, so the result depends on the TZ the process
    // was started with.
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal));
    ASSERT_TRUE(SystemTimeToFileTime(&universal, &time));
    // Permission to write attributes is enough for SetFileTime; the file's content is not opened
    // for writing.
    const UniqueFile file(CreateFileW(FileSystem::LongPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
}

const std::wstring NonAsciiFolder = L"\u00dcn\u00efc\u00f6d\u00e9 \u65e5\u672c\u8a9e";
const std::wstring NonAsciiFile = L"na\u00efve caf\u00e9.txt";

// An output folder of each kind of entry, packed into the archive beside it.
class PackedTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Repetitive lines that compress well, in contrast to the random file below, which hardly
        // compresses at all.
        std::string text;
        for (int i = 0; i < 2000; ++i)
            text += "[2024-03-05 09:00:" + std::to_string(i % 60) + "] INFO worker finished job " + std::to_string(i) + "\r\n";
        WriteTestFile(tree_ + L"\\notes.txt", text);
        WriteTestFile(tree_ + L"\\empty.log", "");
        WriteTestFile(tree_ + L"\\data\\random.bin", RandomBytes(3 << 20, 1234));
        WriteTestFile(tree_ + L"\\data\\nested\\deeper\\leaf.log", "leaf");
        FileSystem::MakeDirectories(tree_ + L"\\empty folder");
        WriteTestFile(tree_ + L"\\" + NonAsciiFolder + L"\\" + NonAsciiFile, "non-ASCII names");
        PackFolder(tree_, archive_);
    }

    const std::vector<std::string> expectedNames_{
        "data/",         "data/nested/", "data/nested/deeper/", "data/nested/deeper/leaf.log", "data/random.bin",
        "empty folder/", "empty.log",    "notes.txt",           WideToUtf8(NonAsciiFolder) + "/",
        WideToUtf8(NonAsciiFolder + L"/" + NonAsciiFile),
    };
    // Members are initialised in the order declared, so scratch_ must stay above the two paths
    // built from it.
    TempFolder scratch_;
    const std::wstring tree_ = scratch_ / L"output";
    const std::wstring archive_ = scratch_ / L"output.zip";
};

TEST_F(PackedTree, InfoZipTestsItAndExtractsTheSameTree)
{
    const UnixRun test = InfoZipTest(archive_);
    EXPECT_EQ(test.exitCode, 0) << test.output;

    const std::wstring extracted = scratch_ / L"extracted";
    const UnixRun extract = InfoZipExtract(archive_, extracted);
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    const Tree source = TreeOf(tree_);
    // Confirms first that the source is the tree SetUp meant to write; otherwise two equally
    // incomplete trees would compare as equal.
    ASSERT_EQ(NamesOf(source), expectedNames_);
    const Tree result = TreeOf(extracted);
    EXPECT_EQ(NamesOf(result), expectedNames_);
    for (const auto& [name, content] : source) {
        SCOPED_TRACE(name);
        const auto found = result.find(name);
        ASSERT_NE(found, result.end());
        // Compared inside EXPECT_TRUE so that a difference does not print megabytes of content.
        EXPECT_TRUE(found->second == content) << "content differs";
    }
}

TEST_F(PackedTree, PythonReadsUtf8NamesAndDeflate)
{
    const PythonZipReport report = ReadWithPython(archive_);
    EXPECT_TRUE(report.intact) << report.output;
    EXPECT_EQ(SortedNames(report.entries), expectedNames_) << report.output;
    for (const ZipEntryInfo& entry : report.entries) {
        SCOPED_TRACE(entry.name);
        if (entry.name == "notes.txt") {
            EXPECT_EQ(entry.method, 8) << "deflated";
        }
        // Random bytes gain nothing from deflate, yet the entry is still expected as method 8: the
        // method does not depend on how well the content shrinks. The size is that of the source,
        // 3 * 1048576 = 3145728 bytes.
        if (entry.name == "data/random.bin") {
            EXPECT_EQ(entry.size, 3u << 20);
            EXPECT_EQ(entry.method, 8) << "deflated";
        }
    }
}

// An entry's time is the file's local time, as the archive's DOS time fields hold it. Run as the
// child that the next test starts in a zone away from UTC: where local time is UTC it would not
// tell the two apart.
TEST(FolderZipLocalTime, DISABLED_AnEntryCarriesTheLocalTimeOfItsFile)
{
    // 15 June 2021, 13:45:31; the 0 in third place is the day of the week, which the conversion to
    // a file time ignores. The odd second is deliberate: DOS time stores 31 / 2 = 15 steps, which
    // reads back as 30.
    const SYSTEMTIME local{2021, 6, 0, 15, 13, 45, 31, 0};
    SYSTEMTIME universal{};
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal));
    // In Tokyo 13:45 local is 04:45 UTC, so an archive holding UTC would show a different hour.
    ASSERT_NE(local.wHour, universal.wHour) << "this run's local time must differ from UTC";

    TempFolder scratch;
    WriteTestFile(scratch / L"output\\notes.txt", "notes");
    // Must come after the file is written, since writing sets the time anew, and before packing,
    // which reads it.
    SetLocalWriteTime(scratch / L"output\\notes.txt", local);
    PackFolder(scratch / L"output", scratch / L"output.zip");

    const PythonZipReport report = ReadWithPython(scratch / L"output.zip");
    ASSERT_EQ(1u, report.entries.size()) << report.output;
    EXPECT_EQ("2021-06-15 13:45:30", report.entries[0].modified) << "local time, in steps of two seconds";
}

// Wine takes a process's time zone from TZ in its Unix environment when it starts (TZ set in a
// Windows environment does not reach it): the child is started from the Unix side, in Tokyo's zone
// (UTC+9, no daylight saving time). RunUnix ends it should this test be ended first.
TEST(FolderZipLocalTime, EntriesCarryLocalTimeInAZoneAwayFromUtc)
{
    TempFolder scratch;
    const std::wstring result = scratch / L"result.xml";
    wchar_t exe[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, exe, MAX_PATH));
    // Runs this same test program again, filtered to the one disabled test. That test needs the
    // extra flag to run at all, and its result goes to an XML file that the parent reads.
    const UnixRun child = RunUnixCapturing(
        L"TZ=Asia/Tokyo " + Utf8ToWide(ShellQuoted(KELVO_WINE_RUN)) + L" " + Utf8ToWide(ShellQuoted(UnixPathOf(exe))) +
            L" --gtest_also_run_disabled_tests"
            L" --gtest_filter=FolderZipLocalTime.DISABLED_AnEntryCarriesTheLocalTimeOfItsFile " +
            Utf8ToWide(ShellQuoted(WideToUtf8(L"--gtest_output=xml:" + result))),
        120);
    EXPECT_EQ(0, child.exitCode) << child.output;
    ASSERT_TRUE(FileSystem::Exists(result)) << "the child wrote no result:\n" << child.output;
    const std::string xml = FileSystem::ReadWholeFile(result);
    // An exit code of 0 is not enough: a filter that matches nothing, as after a rename, also ends
    // with 0. The report must show that one test ran, and the next check that it was not skipped.
    EXPECT_NE(std::string::npos, xml.find("<testsuites tests=\"1\" failures=\"0\"")) << xml;
    EXPECT_EQ(std::string::npos, xml.find("result=\"skipped\"")) << xml;
}

TEST_F(PackedTree, ReportsProgressAsFilesDoneOfTheTotal)
{
    std::vector<std::pair<std::size_t, std::size_t>> reports;
    // Packs again over the archive SetUp made, so this also covers replacing an existing one.
    PackFolder(tree_, archive_, [&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); });
    // The five files of the fixture's tree; its folders are not counted.
    const std::size_t files = 5;
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), std::make_pair(std::size_t{0}, files)) << "counted first";
    EXPECT_EQ(reports.back(), std::make_pair(files, files));
    // The total must stay fixed and the count may repeat but not go back.
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, files);
        EXPECT_GE(reports[i].first, reports[i - 1].first);
    }
}

TEST(FolderZipLinks, LinksAreLeftOut)
{
    TempFolder outside;
    WriteTestFile(outside / L"elsewhere.txt", "not ours");
    TempFolder scratch;
    const std::wstring tree = scratch / L"output";
    WriteTestFile(tree + L"\\a.txt", "a");
    WriteTestFile(tree + L"\\sub\\b.txt", "b");
    MakeUnixLink(outside.path(), tree + L"\\sub\\out");
    MakeUnixLink(tree, tree + L"\\sub\\up"); // a cycle back to the top
    // Makes sure the link is seen as one from the Windows side; without that the test would prove
    // nothing about links.
    ASSERT_TRUE(FileSystem::IsLink(tree + L"\\sub\\up"));

    PackFolder(tree, scratch / L"output.zip");
    const PythonZipReport report = ReadWithPython(scratch / L"output.zip");
    EXPECT_TRUE(report.intact) << report.output;
    // The folder holding the links keeps its entry and its real file. Following "out" would add
    // elsewhere.txt, and following "up" would lead back into the tree again and again.
    EXPECT_EQ(SortedNames(report.entries), (std::vector<std::string>{"a.txt", "sub/", "sub/b.txt"})) << report.output;
}

// After a failure the archive's folder holds what it held before, nothing or the old archive
// unchanged, and no temporary file.
void ExpectArchiveUntouched(const std::wstring& folder, const std::wstring& archiveName,
                            const std::optional<std::string>& oldArchive)
{
    // Collects what lies beside the source folder "output". Comparing the whole list, not just
    // looking for the archive, is what reveals a leftover temporary file.
    std::vector<std::wstring> left;
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        if (entry.name != L"output")
            left.push_back(entry.name);
    }
    EXPECT_EQ(left, oldArchive ? std::vector<std::wstring>{archiveName} : std::vector<std::wstring>{});
    if (oldArchive) {
        EXPECT_EQ(FileSystem::ReadWholeFile(folder + L"\\" + archiveName), *oldArchive);
    }
}

// Not a zip at all: it is only compared byte for byte, so any rewriting shows.
const std::string OldArchive = "the archive of an earlier run";

TEST(FolderZipFailures, NoHalfArchiveIsLeft)
{
    struct Case {
        const char* what;
        bool oldArchive;
        std::wstring packed; // below the scratch folder
        std::wstring held;   // held open without sharing by another process; empty: none
        const char* named;   // the error names this path
    };
    // The closing bracket in each expected text pins the end of the path, so an error naming a
    // longer path, such as a temporary file beside the archive, does not match.
    const Case cases[] = {
        {"a source file held without read sharing", false, L"output", L"output\\data\\held.log", "\\data\\held.log]"},
        {"a source file held without read sharing, over an old archive", true, L"output", L"output\\data\\held.log",
         "\\data\\held.log]"},
        {"the old archive held by another process", true, L"output", L"output.zip", "\\output.zip]"},
        {"a missing folder", true, L"missing", L"", "\\missing]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder scratch;
        WriteTestFile(scratch / L"output\\first.txt", RandomBytes(2 << 20, 1234));
        WriteTestFile(scratch / L"output\\data\\held.log", "held");
        WriteTestFile(scratch / L"output\\data\\last.txt", RandomBytes(2 << 20, 1234));
        if (c.oldArchive)
            WriteTestFile(scratch / L"output.zip", OldArchive);
        auto holder = c.held.empty() ? nullptr : std::make_unique<HeldFile>(scratch / c.held);

        try {
            PackFolder(scratch / c.packed, scratch / L"output.zip");
            // Records the failure without leaving the function, unlike FAIL, so the folder is
            // still checked and the later cases still run.
            ADD_FAILURE() << "no error";
        } catch (const FileSystem::Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
        // The hold must end before the check below, which reads output.zip; in the third case that
        // is the very file held without sharing.
        holder.reset();
        ExpectArchiveUntouched(scratch.path(), L"output.zip",
                               c.oldArchive ? std::optional<std::string>(OldArchive) : std::nullopt);
    }
}

// The write fails midway, after the first megabytes of the archive went to disk.
TEST(FolderZipFailures, AFullDiskLeavesTheOldArchive)
{
    TempFolder scratch;
    for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin"})
        WriteTestFile(scratch / L"output\\" + name, RandomBytes(2 << 20, 1234));
    // Mounted inside scratch and declared after it, so it is destroyed before the folder that
    // contains it.
    const SmallFileSystem small(scratch / L"small", 4);
    SKIP_UNLESS_AVAILABLE(small.mounted(), "cannot mount a small file system here");
    WriteTestFile(scratch / L"small\\output.zip", OldArchive);

    try {
        PackFolder(scratch / L"output", scratch / L"small\\output.zip");
        FAIL() << "6 MiB that do not compress cannot go into 4 MiB";
    } catch (const FileSystem::Error& error) {
        // The error must carry the system's own reason, so that a failure for some other cause
        // does not pass as a full disk.
        EXPECT_EQ(error.systemCode(), static_cast<unsigned long>(ERROR_DISK_FULL)) << error.what();
    }
    ExpectArchiveUntouched(scratch / L"small", L"output.zip", OldArchive);
}

} // namespace
