/*
 * Tests the product report from its text to the file on disk. FormatProductInfo is compared as
 * wide text with bare line feeds, ReportBytes is checked on turning such text into bytes, and
 * WriteProductReport is checked by reading the file back and comparing those bytes. The writing
 * tests share a fixture with a temporary folder and one report path, so loops that reuse the path
 * clear it before each case. Refused writes must return false and leave what was there untouched.
 */
#include "product/ProductReport.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "tests/support/HeldFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

TEST(FormatProductInfo, SevenLabelledLinesThenAnEmptyOne)
{
    ProductInfo full;
    full.subscription = true;
    full.version = L"2024.2.0.1234";
    full.platform = L"x64";
    full.productName = L"Kelvo PDF Editor";
    full.language = L"en-US";
    full.installPath = L"C:\\Program Files\\Kelvo\\Kelvo PDF Editor\\";
    full.memoryUsage = L"153.27MB";

    ProductInfo perpetualNotRunning = full;
    perpetualNotRunning.subscription = false;
    perpetualNotRunning.memoryUsage = L"Kelvo PDF Editor not running";

    // Detection stopped before the language: only the first three fields were filled.
    ProductInfo stoppedEarly;
    // The subscription flag is not set here either, yet the expected text says "Subscribe: true",
    // so this case also pins that field's default. The empty fields still print their labels,
    // which keeps the line count at seven.
    stoppedEarly.version = L"2024.2.0.1234";
    stoppedEarly.platform = L"x86";

    const struct {
        const char* name;
        ProductInfo info;
        const wchar_t* expected;
    } cases[] = {
        {"every field", full,
         L"Platform: x64\nVersion: 2024.2.0.1234\nSubscribe: true\nType: Kelvo PDF Editor\n"
         L"Install path: C:\\Program Files\\Kelvo\\Kelvo PDF Editor\\\nLanguage: en-US\nMemory usage: 153.27MB\n\n"},
        {"no subscription, not running", perpetualNotRunning,
         L"Platform: x64\nVersion: 2024.2.0.1234\nSubscribe: false\nType: Kelvo PDF Editor\n"
         L"Install path: C:\\Program Files\\Kelvo\\Kelvo PDF Editor\\\nLanguage: en-US\n"
         L"Memory usage: Kelvo PDF Editor not running\n\n"},
        {"fields left empty by a failure", stoppedEarly,
         L"Platform: x86\nVersion: 2024.2.0.1234\nSubscribe: true\nType: \nInstall path: \nLanguage: \n"
         L"Memory usage: \n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatProductInfo(c.info), c.expected);
    }
}

// A line feed gains a carriage return whatever stands before it, so "\r\n" comes out as "\r\r\n".
// Characters up to 255 keep their value as one byte: U+00FF gives FF, while U+0100 gives '?'.
// U+1F600 takes two wchar_t units on Windows but must give a single '?'.
TEST(ReportBytes, OneBytePerCharacterWithTextModeLineEnds)
{
    const struct {
        const char* name;
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {"empty", L"", ""},
        {"line feeds become CR LF", L"a\nb\n\n", "a\r\nb\r\n\r\n"},
        {"a carriage return is kept as it is", L"a\r\nb", "a\r\r\nb"},
        {"Latin-1 as its own byte", L"caf\u00e9 \u00ff", "caf\xE9 \xFF"},
        {"above 255", L"C:\\\u7528\u6237\\x\u0100", "C:\\??\\x?"},
        {"a surrogate pair is one character", L"a\U0001F600b", "a?b"},
        {"a lone surrogate", std::wstring(L"a") + wchar_t(0xD800) + L"b", "a?b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportBytes(c.text), c.bytes);
    }
}

namespace {

class WriteProductReportTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Built from folder, so it must stay declared after it: members are initialised in declaration
    // order.
    const std::wstring report = folder / L"KelvoPDFEditorInfo.txt";
};

} // namespace

TEST_F(WriteProductReportTest, MachineTextThenProductTextReplacingWhatWasThere)
{
    // Far longer than any text written below, so a write that failed to truncate would leave a
    // tail of 'x' and break the comparison.
    const std::string longOldReport(5000, 'x');
    const struct {
        const char* name;
        std::optional<std::string> existing;
        // Hidden is a case of its own because CreateFileW with CREATE_ALWAYS is denied on an
        // existing hidden file unless the same attribute is passed.
        DWORD attributes;
        const wchar_t* systemText;
        const wchar_t* productText;
        std::string expected;
    } cases[] = {
        {"new file", std::nullopt, FILE_ATTRIBUTE_NORMAL, L"Kernel: 10.0.19045\nOS: Windows 10\n",
         L"Platform: x64\nType: caf\u00e9\n\n", "Kernel: 10.0.19045\r\nOS: Windows 10\r\nPlatform: x64\r\nType: caf\xE9\r\n\r\n"},
        {"longer report of an earlier run", longOldReport, FILE_ATTRIBUTE_NORMAL, L"Kernel: 1.2.3\n", L"\n",
         "Kernel: 1.2.3\r\n\r\n"},
        {"product text empty after a failure", std::string("old"), FILE_ATTRIBUTE_NORMAL, L"OS: \n", L"",
         "OS: \r\n"},
        {"nothing to write", longOldReport, FILE_ATTRIBUTE_NORMAL, L"", L"", ""},
        {"hidden report of an earlier run", longOldReport, FILE_ATTRIBUTE_HIDDEN, L"a\n", L"b\n", "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path; without this, "new file" would be the only one sure of its
        // starting state.
        FileSystem::RemoveFile(report);
        if (c.existing) {
            WriteTestFile(report, *c.existing);
            ASSERT_TRUE(SetFileAttributesW(report.c_str(), c.attributes));
        }
        EXPECT_TRUE(WriteProductReport(report, c.systemText, c.productText));
        EXPECT_EQ(FileSystem::ReadWholeFile(report), c.expected);
        if (c.existing)
            SetFileAttributesW(report.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(WriteProductReportTest, ReportOpenInAnotherProgramThatSharesIt)
{
    WriteTestFile(report, std::string(300, 'x'));
    // Stays open until the test ends, so both the write and the read back happen beside it. The
    // new report is 32 bytes against 300 old ones, so the file must also shrink while it is held.
    const HeldFile viewer(report, L"readwrite");
    EXPECT_TRUE(WriteProductReport(report, L"Kernel: 1.2.3\n", L"Platform: x64\n\n"));
    EXPECT_EQ(FileSystem::ReadWholeFile(report), "Kernel: 1.2.3\r\nPlatform: x64\r\n\r\n");
}

TEST_F(WriteProductReportTest, PathLongerThan260Characters)
{
    std::wstring deep = folder.path();
    // Each pass adds 26 characters, so the folder alone passes the classic 260-character limit
    // while each added name stays short enough for the file system.
    while (deep.size() < 280)
        deep += L"\\a-long-output-folder-name";
    FileSystem::MakeDirectories(deep);
    const std::wstring longReport = deep + L"\\KelvoPDFEditorInfo.txt";
    EXPECT_TRUE(WriteProductReport(longReport, L"Kernel: 1.2.3\n", L""));
    EXPECT_EQ(FileSystem::ReadWholeFile(longReport), "Kernel: 1.2.3\r\n");
}

TEST_F(WriteProductReportTest, FalseWhenTheFileCannotBeOpened)
{
    const std::string oldReport = "old report\r\n";
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture the fixture and get the path and
        // old text as arguments.
        void (*prepare)(const std::wstring& report, const std::string& old);
        bool keepsOldReport;
    } cases[] = {
        {"a folder in its place", [](const std::wstring& path, const std::string&) { FileSystem::MakeDirectory(path); },
         false},
        {"read-only report",
         [](const std::wstring& path, const std::string& old) {
             WriteTestFile(path, old);
             // A failed assertion here leaves just the lambda; the loop would still go on to the
             // write.
             ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a folder at this path and the second needs a file there, so both
        // kinds are removed.
        FileSystem::RemoveTree(report);
        FileSystem::RemoveFile(report);
        c.prepare(report, oldReport);
        EXPECT_FALSE(WriteProductReport(report, L"Kernel: 1.2.3\n", L"Platform: x64\n\n"));
        if (c.keepsOldReport)
            EXPECT_EQ(FileSystem::ReadWholeFile(report), oldReport);
        else
            EXPECT_TRUE(FileSystem::IsDirectory(report));
    }

    // A missing parent folder is a failure too, and the writer must not create it on the way.
    EXPECT_FALSE(WriteProductReport(folder / L"missing\\KelvoPDFEditorInfo.txt", L"a\n", L"b\n"));
    EXPECT_FALSE(FileSystem::Exists(folder / L"missing"));
}

TEST_F(WriteProductReportTest, FalseWhileAnotherProgramHoldsItWithoutSharing)
{
    WriteTestFile(report, "old");
    {
        const HeldFile holder(report, L"read");
        // The refusal must come before any truncation, or "old" would be lost although the call
        // reports failure.
        EXPECT_FALSE(WriteProductReport(report, L"a\n", L"b\n"));
    }
    EXPECT_EQ(FileSystem::ReadWholeFile(report), "old");
}
