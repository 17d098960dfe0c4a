// The leak check after masking: what masking counted as it wrote a file stands for the file while
// the file is as masking left it, and it equals what reading the file again finds.
#include "core/FileSystem.h"
#include "masking/LeakCheck.h"
#include "tests/masking/MaskingFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>

namespace {

class LeakCheck : public MaskingFixture {
protected:
    // Occurrences by file name, files with none left out.
    static std::map<std::wstring, std::uint64_t> ByFile(const LeakCheckResult& result)
    {
        std::map<std::wstring, std::uint64_t> found;
        for (const LeakFinding& finding : result.findings)
            found[finding.path.substr(finding.path.find_last_of(L'\\') + 1)] = finding.inContent;
        return found;
    }
};

TEST_F(LeakCheck, AFileIsTakenAsMaskingCountedItOnlyWhileItIsAsMaskingLeftIt)
{
    const std::string clean = "nothing to see";
    const std::string withName = "kelvotester!!!"; // the same length, the name in another case
    struct Case {
        const char* what;
        std::string written;      // what the file holds when masking is said to have written it
        std::string now;          // what it holds at the check
        bool writtenAfterTheRun;  // its last write comes after the run's end
        std::uint64_t expected;   // as the check reports it
    };
    const Case cases[] = {
        {"as masking left it: its count stands, the file is not read", clean, clean, false, 5},
        {"grown since", clean, clean + withName, false, 1},
        {"the same size, written after the run", clean, withName, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(L"a.log", c.now);
        MaskedContents masked;
        // A count masking could not have found, so that taking it shows the file was not read.
        masked.files[Path(L"a.log")] = WrittenContent{c.written.size(), 5};
        masked.endedBy = c.writtenAfterTheRun ? 0 : FileSystem::Now();

        const LeakCheckResult result = CheckForUserName(folder_.path(), UserName, std::wstring(), &masked);
        const std::uint64_t found = ByFile(result)[L"a.log"];
        EXPECT_EQ(c.expected, found);
        EXPECT_EQ(c.expected == 5 ? 1u : 0u, result.filesCountedByMasking);
    }
}

// Small files are masked whole, middle-sized ones piece by piece and big ones through a helper;
// in each the name is left in other cases (masking replaces it only as it is spelled) at places
// that fall across the pieces.
TEST_F(LeakCheck, WhatMaskingCountsAsItWritesIsWhatReadingTheFolderAgainFinds)
{
    std::mt19937 random(5);
    const std::string forms[] = {"KELVOTESTER", "kelvotester", "KelvoTester", "kelvoTester"};
    const auto text = [&](std::size_t bytes) {
        std::string content;
        while (content.size() < bytes) {
            content += "line " + std::to_string(random() % 1000) + " token=abcdefgh ";
            if (random() % 7 == 0)
                content += forms[random() % 4];
            content += "\r\n";
        }
        return content;
    };
    Write(L"small.log", text(2000));
    Write(L"middle.txt", text(300 * 1024));
    Write(L"sub\\big.log", text(5 * 1024 * 1024));
    Write(L"utf16.log", "\xff\xfe" + Utf16Bytes(text(100 * 1024)));
    Write(L"tiny.log", "KELVOT"); // too small to mask: left as it is, and read by the check
    Write(L"kept.dat", "kelvotester in a file masking does not touch");

    MaskedContents masked;
    ASSERT_EQ(Success, masking_.MaskFolder(folder_.path(), ProgressReport(),
                                           [&](const std::wstring& path, const MaskCounts&,
                                               const std::optional<WrittenContent>& written) {
                                               if (written)
                                                   masked.files[path] = *written;
                                           }));
    masked.endedBy = FileSystem::Now();
    EXPECT_EQ(4u, masked.files.size()) << "the tiny file was left as it was";

    const LeakCheckResult counted = CheckForUserName(folder_.path(), UserName, std::wstring(), &masked);
    const LeakCheckResult read = CheckForUserName(folder_.path(), UserName);
    EXPECT_EQ(4u, counted.filesCountedByMasking);
    EXPECT_EQ(2u, counted.filesRead);
    EXPECT_EQ(6u, read.filesRead);
    EXPECT_GT(read.total, 100u);
    EXPECT_EQ(ByFile(read), ByFile(counted));
    EXPECT_EQ(read.total, counted.total);
}

} // namespace
