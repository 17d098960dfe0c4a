/*
 * Exercises the file operations against real files in a scratch folder: status, copying, creating,
 * removing, identity, links and replacement by commit. Most tests set up files, make one call and
 * then read the folder back, so that both the result and what was left behind are checked.
 * Outcomes fall into three kinds that callers can tell apart: true for a change made, false for
 * nothing to do, and FileSystem::Error for a failure. The link tests accept either removal or a
 * reported error, but in both cases the link's target must be unchanged.
 */
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ReplacementFile.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"
#include "tests/support/HeldFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnixLink.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

using FileSystem::Type;

namespace {

// Sorted so that tests can compare with a fixed list whatever order the listing comes in. The
// whole folder is listed, so an unexpected extra file makes the comparison fail too.
std::vector<std::wstring> Names(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    for (const auto& entry : FileSystem::ListFolder(folder))
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Only builds the path and creates nothing. Parts of about 27 characters are added until the whole
// passes 300, so the path is too long while each name stays well below the 255 characters a single
// name may have. The first part ends in 0, and the long-path test names that folder when it
// removes the tree.
std::wstring LongFolderBelow(const TempFolder& base)
{
    std::wstring path = base.path();
    for (int i = 0; path.size() <= 300; ++i)
        path += L"\\a-rather-long-folder-name-" + std::to_wstring(i);
    return path;
}

} // namespace

TEST(FileSystem, StatusOfEachKind)
{
    TempFolder folder;
    WriteTestFile(folder / L"file.txt", "x");
    // A missing parent and a path that goes through a file both count as not found, as does the
    // empty path: none of them throws. A slash at the end does not stop a folder from being
    // recognised.
    const struct {
        std::wstring path;
        Type type;
    } cases[] = {
        {folder / L"file.txt", Type::Regular},
        {folder.path(), Type::Directory},
        {folder.path() + L"/", Type::Directory},
        {folder / L"missing", Type::NotFound},
        {folder / L"missing\\deeper", Type::NotFound},
        {folder / L"file.txt\\below-a-file", Type::NotFound},
        {L"", Type::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        EXPECT_EQ(FileSystem::StatusOf(c.path), c.type);
    }
}

TEST(FileSystem, PathsLongerThan260CharactersWork)
{
    TempFolder folder;
    const std::wstring deep = LongFolderBelow(folder);
    // Guards the test itself: at 260 characters or fewer the calls below would prove nothing about
    // long paths.
    ASSERT_GT(deep.size(), 260u);
    EXPECT_TRUE(FileSystem::MakeDirectories(deep));
    WriteTestFile(deep + L"\\a.log", "alpha");
    FileSystem::CopyFileReplacing(deep + L"\\a.log", deep + L"\\b.log");
    EXPECT_EQ(Names(deep), (std::vector<std::wstring>{L"a.log", L"b.log"}));
    EXPECT_EQ(FileSystem::ReadWholeFile(deep + L"/b.log"), "alpha");
    // The count takes in files and folders. Two files and at least two folders make the 4 required
    // here; the depth of the chain depends on how long the scratch path is, hence a lower bound.
    EXPECT_GT(FileSystem::RemoveTree(folder / L"a-rather-long-folder-name-0"), 3u);
    EXPECT_EQ(FileSystem::StatusOf(deep), Type::NotFound);
}

TEST(FileSystem, CopyReplacesAnExistingTarget)
{
    TempFolder folder;
    WriteTestFile(folder / L"new.log", "new content");
    // The old content is longer than the new, 24 bytes against 11, so a copy that wrote over it
    // without cutting the file would leave a tail behind.
    WriteTestFile(folder / L"old.log", "older and longer content");
    FileSystem::CopyFileReplacing(folder / L"new.log", folder / L"old.log");
    EXPECT_EQ(FileSystem::ReadWholeFile(folder / L"old.log"), "new content");
}

TEST(FileSystem, MakeEmptyFileCreatesOrEmptiesInPlace)
{
    TempFolder folder;
    FileSystem::MakeEmptyFile(folder / L"new.lib");
    EXPECT_EQ(FileSystem::ReadWholeFile(folder / L"new.lib"), "");

    WriteTestFile(folder / L"old.lib", "old content");
    // Taken before the call, because a file deleted and created again under the same name would
    // also read as empty; only the identity tells the two apart.
    const FileSystem::FileId before = FileSystem::IdentityOf(folder / L"old.lib");
    FileSystem::MakeEmptyFile(folder / L"old.lib");
    EXPECT_EQ(FileSystem::ReadWholeFile(folder / L"old.lib"), "");
    EXPECT_TRUE(before == FileSystem::IdentityOf(folder / L"old.lib")) << "the same file, not a replacement";

    WriteTestFile(folder / L"old.lib", "old content");
    // While the file is held the call has to fail, and fail before it cuts anything: the old
    // content must still be there afterwards.
    const HeldFile readersOnly(folder / L"old.lib", L"read");
    EXPECT_THROW(FileSystem::MakeEmptyFile(folder / L"old.lib"), FileSystem::Error);
    EXPECT_EQ(FileSystem::ReadWholeFile(folder / L"old.lib"), "old content");
}

TEST(FileSystem, ErrorsNameOperationMessageAndPaths)
{
    TempFolder folder;
    try {
        FileSystem::CopyFileReplacing(folder / L"missing.log", folder / L"to.log");
        FAIL() << "copying a missing file must throw";
    } catch (const FileSystem::Error& error) {
        const std::string text = error.what();
        // A search from the back limited to position 0 is a test for "starts with". The next check
        // shows the layout: each path stands in brackets, the source before the target.
        EXPECT_EQ(text.rfind("cannot copy file: ", 0), 0u) << text;
        EXPECT_NE(text.find("missing.log] ["), std::string::npos) << text;
        EXPECT_EQ(text.find("\\\\?\\"), std::string::npos) << "no long-path prefix in messages: " << text;
        // The folder exists and only the file is missing, which Windows reports as file not found;
        // a missing folder would give path not found instead.
        EXPECT_EQ(error.systemCode(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    }
}

TEST(FileSystem, MakeDirectoryReportsWhatItDid)
{
    TempFolder folder;
    // The single-level call returns true when it made the folder and false when it was there
    // already, and throws when the parent is missing. The call for whole paths below makes the
    // parents as well and takes both kinds of slash.
    EXPECT_TRUE(FileSystem::MakeDirectory(folder / L"one"));
    EXPECT_FALSE(FileSystem::MakeDirectory(folder / L"one"));
    EXPECT_THROW(FileSystem::MakeDirectory(folder / L"no\\parent"), FileSystem::Error);
    EXPECT_TRUE(FileSystem::MakeDirectories(folder.path() + L"/two/three\\four"));
    EXPECT_FALSE(FileSystem::MakeDirectories(folder / L"two\\three"));
    WriteTestFile(folder / L"file", "x");
    // A file in the way is an error and not "already there", whether it is the last part of the
    // path or one in the middle. A caller may therefore take false to mean that a folder exists.
    EXPECT_THROW(FileSystem::MakeDirectories(folder / L"file"), FileSystem::Error);
    EXPECT_THROW(FileSystem::MakeDirectories(folder / L"file\\below"), FileSystem::Error);
}

TEST(FileSystem, RemoveFileIsFalseWhenNothingIsThereAndDeletesReadOnlyFiles)
{
    TempFolder folder;
    EXPECT_FALSE(FileSystem::RemoveFile(folder / L"missing"));
    WriteTestFile(folder / L"ro.log", "x");
    // DeleteFileW refuses a file with this attribute, so RemoveFile has to get past it for the
    // next check to hold.
    ASSERT_TRUE(SetFileAttributesW((folder / L"ro.log").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(FileSystem::RemoveFile(folder / L"ro.log"));
    EXPECT_FALSE(FileSystem::Exists(folder / L"ro.log"));
    EXPECT_THROW(FileSystem::RemoveFile(folder.path()), FileSystem::Error);
}

TEST(FileSystem, IdentityMatchesOtherSpellingsOfOneFolder)
{
    TempFolder folder;
    FileSystem::MakeDirectories(folder / L"a\\b");
    // Identity comes from the object and not from the text of the path: a/b/.. leads back to a.
    EXPECT_TRUE(FileSystem::IsSameObject(folder / L"a", folder.path() + L"/a/b/.."));
    EXPECT_FALSE(FileSystem::IsSameObject(folder / L"a", folder / L"a\\b"));
    // A missing path is simply not the same object in a comparison, while asking for its identity
    // alone throws.
    EXPECT_FALSE(FileSystem::IsSameObject(folder / L"a", folder / L"missing"));
    EXPECT_THROW(FileSystem::IdentityOf(folder / L"missing"), FileSystem::Error);
}

TEST(FileSystemLinks, LinksAreSeenAndFollowedForStatusAndIdentity)
{
    TempFolder folder;
    FileSystem::MakeDirectories(folder / L"target");
    MakeUnixLink(folder / L"target", folder / L"link");
    // IsLink looks at the link itself, while StatusOf and IsSameObject look through it to the
    // target. Code that walks folders needs the first, since by status alone a link to a folder
    // looks like a folder.
    EXPECT_TRUE(FileSystem::IsLink(folder / L"link"));
    EXPECT_FALSE(FileSystem::IsLink(folder / L"target"));
    EXPECT_EQ(FileSystem::StatusOf(folder / L"link"), Type::Directory);
    EXPECT_TRUE(FileSystem::IsSameObject(folder / L"link", folder / L"target"));
    const auto entries = FileSystem::ListFolder(folder.path());
    const auto link = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.name == L"link"; });
    ASSERT_NE(link, entries.end());
    EXPECT_TRUE(link->isLink());
}

// A synchronised Desktop tags its files and folders with cloud reparse points: they are ordinary
// files and folders to be walked, masked, packed and removed. Only name surrogates are links, and
// so is Wine's link, which reports no tag.
TEST(FileSystemLinks, OnlyNameSurrogateReparsePointsCountAsLinks)
{
    constexpr unsigned long folder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr unsigned long file = FILE_ATTRIBUTE_ARCHIVE;
    constexpr unsigned long reparse = FILE_ATTRIBUTE_REPARSE_POINT;
    struct Case {
        const char* what;
        unsigned long attributes;
        unsigned long tag;
        bool link;
    };
    // A tag marks a name surrogate when bit 0x20000000 is set: 0xA000000C has it, 0x9000601A and
    // 0x80000021 do not. The tag means something only together with the reparse attribute, so the
    // plain file with a link's tag in the field is no link. With the attribute but a zero tag the
    // answer is still link.
    const Case cases[] = {
        {"plain folder", folder, 0, false},
        {"plain file, stale tag field", file, 0xA000000C, false},
        {"junction or mount point", folder | reparse, 0xA0000003, true},
        {"symbolic link to a folder", folder | reparse, 0xA000000C, true},
        {"symbolic link to a file", file | reparse, 0xA000000C, true},
        {"WSL symbolic link", file | reparse, 0xA000001D, true},
        {"Wine's link: no tag", folder | reparse, 0, true},
        {"cloud folder", folder | reparse, 0x9000601A, false},
        {"cloud placeholder file", file | reparse | 0x00400000 /* recall on data access */, 0x9000001A, false},
        {"OneDrive tag", folder | reparse, 0x80000021, false},
        {"deduplicated file", file | reparse, 0x80000013, false},
        {"app execution alias", file | reparse, 0x8000001B, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileSystem::CountsAsLink(c.attributes, c.tag), c.link);
        // An entry from a listing must give the same answer as the free function for the same
        // attributes and tag.
        const FileSystem::Entry entry{L"C:\\x", L"x", c.attributes, c.tag, 0, 0};
        EXPECT_EQ(entry.isLink(), c.link);
    }
}

// Windows removes a folder link with RemoveDirectoryW; Wine cannot remove a Unix link to a
// non-empty folder at all. Either way the target must stay untouched, and a link that could not
// be removed must be reported, never passed over in silence.
TEST(FileSystemLinks, RemoveTreeNeverEntersLinks)
{
    TempFolder outside;
    WriteTestFile(outside / L"sentinel.txt", "must survive");
    // Lies one level down, so that a removal which enters the link and recurses is caught as well
    // as one that empties only the top.
    WriteTestFile(outside / L"deeper\\sentinel.log", "must survive too");
    TempFolder folder;
    WriteTestFile(folder / L"logs\\a.log", "a");
    WriteTestFile(folder / L"logs\\sub\\b.log", "b");
    MakeUnixLink(outside.path(), folder / L"logs\\sub\\out");
    MakeUnixLink(folder / L"logs", folder / L"logs\\sub\\up"); // a cycle back to the top

    bool reported = false;
    try {
        FileSystem::RemoveTree(folder / L"logs");
    } catch (const FileSystem::Error& error) {
        reported = true;
        EXPECT_NE(std::string(error.what()).find("cannot remove"), std::string::npos) << error.what();
    }
    // Two endings are accepted: the tree is gone, or an error said that something could not be
    // removed. A normal return with the tree still there fails.
    EXPECT_TRUE(reported || !FileSystem::Exists(folder / L"logs"));
    EXPECT_EQ(FileSystem::ReadWholeFile(outside / L"sentinel.txt"), "must survive");
    EXPECT_EQ(FileSystem::ReadWholeFile(outside / L"deeper\\sentinel.log"), "must survive too");
}

TEST(FileSystemLinks, RemoveTreeOnALinkNeverTouchesItsTarget)
{
    TempFolder outside;
    WriteTestFile(outside / L"sentinel.txt", "must survive");
    TempFolder folder;
    MakeUnixLink(outside.path(), folder / L"link");
    try {
        // Here the starting point is itself a link. A count of 1 means the link alone was removed;
        // entering it would have counted the sentinel too.
        EXPECT_EQ(FileSystem::RemoveTree(folder / L"link"), 1u);
        EXPECT_FALSE(FileSystem::IsLink(folder / L"link"));
    } catch (const FileSystem::Error&) {
        // When removal fails the link must still be in place, so the error describes the state
        // truthfully.
        EXPECT_TRUE(FileSystem::IsLink(folder / L"link"));
    }
    EXPECT_EQ(FileSystem::ReadWholeFile(outside / L"sentinel.txt"), "must survive");
}

TEST(ReplacementFile, ReplacesOnlyOnCommitAndLeavesNoTemporary)
{
    TempFolder folder;
    WriteTestFile(folder / L"a.log", "original");
    {
        // The inner scope ends without a commit, and it is the destructor that has to discard what
        // was written. Until a commit, readers of the target see the old content.
        FileSystem::ReplacementFile replacement(folder / L"a.log");
        replacement.write("new", 3);
        EXPECT_EQ(FileSystem::ReadWholeFile(folder / L"a.log"), "original");
    } // not committed: dropped
    EXPECT_EQ(FileSystem::ReadWholeFile(folder / L"a.log"), "original");
    // A temporary left in this folder would show up here as a second name.
    EXPECT_EQ(Names(folder.path()), std::vector<std::wstring>{L"a.log"});

    FileSystem::ReplaceWholeFile(folder / L"a.log", "masked");
    EXPECT_EQ(FileSystem::ReadWholeFile(folder / L"a.log"), "masked");
    EXPECT_EQ(Names(folder.path()), std::vector<std::wstring>{L"a.log"});
}

TEST(ReplacementFile, RefusesReadOnlyAndLockedTargetsWithoutTouchingThem)
{
    TempFolder folder;
    WriteTestFile(folder / L"ro.log", "read only");
    ASSERT_TRUE(SetFileAttributesW((folder / L"ro.log").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(FileSystem::ReplaceWholeFile(folder / L"ro.log", "x"), FileSystem::Error);
    EXPECT_EQ(FileSystem::ReadWholeFile(folder / L"ro.log"), "read only");

    WriteTestFile(folder / L"locked.log", "locked");
    // A share mode of 0 lets nobody else open the file while the handle lives. The holder is
    // declared after the folder, so it is destroyed first and the file is free again by the time
    // the folder's destructor runs.
    const UniqueFile holder(CreateFileW((folder / L"locked.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_THROW(FileSystem::ReplaceWholeFile(folder / L"locked.log", "x"), FileSystem::Error);

    SetFileAttributesW((folder / L"ro.log").c_str(), FILE_ATTRIBUTE_NORMAL);
    // Both refusals must also have cleaned up after themselves: only the two targets remain.
    EXPECT_EQ(Names(folder.path()), (std::vector<std::wstring>{L"locked.log", L"ro.log"}));
}
