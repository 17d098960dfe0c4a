#include "tests/logs/LogPlaces.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "logs/CollectedFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnixLink.h"

#include <algorithm>

namespace {

// Links made with ln -s in the prefix: Windows sees them as reparse points.
class LinksInLogPlaces : public LogPlaces {
protected:
    void SetUp() override
    {
        LogPlaces::SetUp();
        outside = std::make_unique<TempFolder>();
        WriteTestFile(*outside / L"sentinel.txt", "must survive");
        WriteTestFile(*outside / L"keep\\kept.log", "must survive too");
        FileSystem::MakeDirectories(*outside / L"empty");
    }
    void TearDown() override
    {
        // Wine can only remove a link to a non-empty folder from the Unix side (rm never follows it).
        for (const std::wstring& link : links_)
            RemoveUnixTree(link);
        outside.reset();
        LogPlaces::TearDown();
    }
    std::wstring MakeLink(const std::wstring& target, const std::wstring& link)
    {
        MakeUnixLink(target, link);
        links_.push_back(link);
        return link;
    }
    void ExpectOutsideUntouched()
    {
        EXPECT_EQ("must survive", ReadFileText(*outside / L"sentinel.txt"));
        EXPECT_EQ("must survive too", ReadFileText(*outside / L"keep\\kept.log"));
        EXPECT_TRUE(FileSystem::IsDirectory(*outside / L"empty")) << "an empty folder outside is kept too";
    }
    std::unique_ptr<TempFolder> outside;

private:
    std::vector<std::wstring> links_;
};

TEST_F(LinksInLogPlaces, ClearingNeverReachesThroughLinks)
{
    PlantSpread();
    FileSystem::RemoveTree(roamingProduct + L"\\Log");
    const std::wstring links[] = {
        MakeLink(outside->path(), localProduct + L"\\glog\\to outside"),        // inside a whole folder
        MakeLink(*outside / L"sentinel.txt", localProduct + L"\\glog\\linked.txt"),
        MakeLink(*outside / L"empty", appData + L"\\Local\\Microsoft\\MSIPC\\Logs\\to empty"),
        MakeLink(*outside / L"keep", roamingProduct + L"\\Log"),                   // the row's folder itself
        MakeLink(*outside / L"keep\\kept.log", localProduct + L"\\linked.log"),   // a file of a .log folder
        MakeLink(*outside / L"keep\\kept.log", desktop + L"\\Glancer.log"),       // a single-file row
    };

    const ErrorCode result = manager->ClearLogs();
    ExpectOutsideUntouched();
    for (const std::wstring& link : links) {
        // Windows removes a link as a link; Wine 8 cannot, and then the failure is reported.
        if (FileSystem::Exists(link)) {
            EXPECT_EQ(FileSystemError, result) << testing::PrintToString(link);
        }
    }
}

TEST_F(LinksInLogPlaces, CopyingEndsOnLinkCycles)
{
    PlantSpread();
    MakeLink(localProduct + L"\\glog", localProduct + L"\\glog\\2024\\back to glog");
    MakeLink(roamingProduct + L"\\macros", roamingProduct + L"\\macros\\Team\\loop");
    MakeLink(outside->path(), localProduct + L"\\glog\\to outside");

    CollectedFiles collected;
    ASSERT_EQ(Success, manager->CollectLogs(ProgressReport(), &collected));
    const Tree tree = ReadTree(output);
    EXPECT_EQ(1u, tree.files.count(L"glog\\2024\\03\\trace.bin"));
    // Each link back up is passed over, with its reason, in the record of its row.
    std::vector<CollectedFiles::PathNote> passedOver;
    for (const CollectedFiles::Row& row : collected.Rows()) {
        for (auto [path, why] : row.skipped) {
            std::replace(path.begin(), path.end(), L'/', L'\\'); // the table writes some places with '/'
            passedOver.emplace_back(path, why);
        }
    }
    EXPECT_EQ((std::vector<CollectedFiles::PathNote>{{localProduct + L"\\glog\\2024\\back to glog", "a link back up the tree"},
                                                     {roamingProduct + L"\\macros\\Team\\loop", "a link back up the tree"}}),
              passedOver);
    EXPECT_EQ(0u, tree.folders.count(L"glog\\2024\\back to glog"));
    EXPECT_EQ(0u, tree.folders.count(L"Team\\loop"));
    EXPECT_EQ(1u, tree.files.count(L"Team\\deep\\deep.macro"));
    // A link to a folder elsewhere is still followed: its logs are collected, as copies.
    EXPECT_EQ("must survive", tree.files.at(L"glog\\to outside\\sentinel.txt"));
    EXPECT_FALSE(FileSystem::IsLink(output + L"\\glog\\to outside"));

    manager->ClearLogs();
    ExpectOutsideUntouched();
}

} // namespace
