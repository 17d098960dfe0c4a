// The leak check after masking: what masking counted as it wrote a file stands for the file while
// the file is as masking left it, and it equals what reading the file again finds.
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "masking/DataMasking.h"
#include "masking/LeakCheck.h"
#include "tests/masking/MaskingFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>

#include <windows.h>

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
// masking replaces the name in any case, but not written in the ANSI code page (cp1252 bytes in a
// UTF-8 text), which the check still finds, at places that fall across the pieces.
TEST_F(LeakCheck, WhatMaskingCountsAsItWritesIsWhatReadingTheFolderAgainFinds)
{
    ASSERT_EQ(1252u, GetACP()) << "the prefix's ANSI code page, which the cp1252 bytes below are written in";
    DataMasking masking(L"kelvoT\u00FCster");
    std::mt19937 random(5);
    const std::string forms[] = {"KELVOT\xC3\x9CSTER", "kelvot\xC3\xBCster", "KelvoT\xFCster", "KELVOT\xDCSTER"};
    const auto text = [&](std::size_t bytes, std::size_t formCount) {
        std::string content;
        while (content.size() < bytes) {
            content += "line " + std::to_string(random() % 1000) + " token=abcdefgh ";
            if (random() % 7 == 0)
                content += forms[random() % formCount];
            content += "\r\n";
        }
        return content;
    };
    Write(L"small.log", text(2000, 4));
    Write(L"middle.txt", text(300 * 1024, 4));
    Write(L"sub\\big.log", text(5 * 1024 * 1024, 4));
    Write(L"utf16.log", "\xff\xfe" + Utf16Bytes(text(100 * 1024, 2))); // each byte a code unit: no form of the name in it
    Write(L"tiny.log", "KELVOT"); // too small to mask: left as it is, and read by the check
    Write(L"kept.dat", "KELVOT\xDCSTER in a file masking does not touch");

    MaskedContents masked;
    ASSERT_EQ(Success, masking.MaskFolder(folder_.path(), ProgressReport(),
                                           [&](const std::wstring& path, const MaskCounts&,
                                               const std::optional<WrittenContent>& written) {
                                               if (written)
                                                   masked.files[path] = *written;
                                           }));
    masked.endedBy = FileSystem::Now();
    EXPECT_EQ(4u, masked.files.size()) << "the tiny file was left as it was";

    const NameForms name(L"kelvoT\u00FCster");
    const LeakCheckResult counted = CheckForUserName(folder_.path(), name, std::wstring(), &masked);
    const LeakCheckResult read = CheckForUserName(folder_.path(), name);
    EXPECT_EQ(4u, counted.filesCountedByMasking);
    EXPECT_EQ(2u, counted.filesRead);
    EXPECT_EQ(6u, read.filesRead);
    EXPECT_GT(read.total, 100u);
    EXPECT_EQ(ByFile(read), ByFile(counted));
    EXPECT_EQ(read.total, counted.total);
}

// The check's limit is on each form: a form of ShortestCheckedName characters is looked for, one
// below it is not (and a name with no form long enough is not checked at all).
TEST_F(LeakCheck, LooksForEachFormOfAtLeastTheShortestLength)
{
    ASSERT_EQ(3u, ShortestCheckedName) << "the limit README and the manifest state";
    Write(L"a.log", "kim KIM ki KI jo");
    struct Case {
        NameForms names;
        bool checked;
        std::uint64_t total;
    };
    const Case cases[] = {
        {NameForms(L"Kim"), true, 2},
        {NameForms(L"Ki"), false, 0},
        {NameForms(L"Ki", L"kim"), true, 2}, // the short form is left out, the long one looked for
        {NameForms(L"jo", L"ki"), false, 0},
    };
    for (const Case& c : cases) {
        const LeakCheckResult result = CheckForUserName(folder_.path(), c.names);
        EXPECT_EQ(c.checked, result.checked) << WideToUtf8(c.names.Forms().front());
        EXPECT_EQ(c.total, result.total) << WideToUtf8(c.names.Forms().front());
    }
}

// Both forms of the name, in any case and in three encodings, in contents and in names; a form
// that holds the other is not counted a second time.
TEST_F(LeakCheck, FindsEveryFormInAnyCaseAndEncoding)
{
    ASSERT_EQ(1252u, GetACP());
    Write(L"utf8.log", "C:\\Users\\JOHN.SMITH.contoso\\x by jsmith");
    Write(L"utf16.log", "\xff\xfe" + Utf16Bytes("by JSMITH"));
    Write(L"ansi.log", "J\xFCrgen and J\xDCRGEN");
    Write(L"john.smith.contoso.txt", "");
    const LeakCheckResult smith = CheckForUserName(folder_.path(), NameForms(L"JSmith", L"john.smith.CONTOSO"));
    std::map<std::wstring, std::uint64_t> found;
    for (const LeakFinding& finding : smith.findings)
        found[finding.path.substr(finding.path.find_last_of(L'\\') + 1)] = finding.inContent + finding.inName;
    const std::map<std::wstring, std::uint64_t> expected = {
        {L"utf8.log", 2}, {L"utf16.log", 1}, {L"john.smith.contoso.txt", 1}};
    EXPECT_EQ(expected, found);

    const LeakCheckResult juergen = CheckForUserName(folder_.path(), NameForms(L"J\u00FCrgen"));
    EXPECT_EQ(2u, juergen.total) << "cp1252 bytes in a log";
    // A form inside another: every place of the longer one is a place of the shorter.
    const LeakCheckResult nested = CheckForUserName(folder_.path(), NameForms(L"smith", L"john.smith.CONTOSO"));
    EXPECT_EQ(4u, nested.total);
}

} // namespace
