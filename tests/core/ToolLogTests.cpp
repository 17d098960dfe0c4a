/*
 * Checks where log lines end up, what they look like and when the file is opened, left or closed.
 * The log is one object shared by the whole process, so the fixture points it at a fresh temporary
 * folder before a test and detaches it afterwards. A LogLine collects what is streamed into it and
 * hands the finished line to the log when it is destroyed; the tests then read the file back and
 * compare its bytes.
 */
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolLogReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>

namespace {

class ToolLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Close comes before configure() because an open file stays in use when the folder
        // changes: without it, lines could still go to the file of an earlier test.
        ToolLog::instance().close();
        ToolLog::instance().configure(folder.path());
    }
    void TearDown() override
    {
        // The folder member is destroyed after TearDown(), so the log lets go of its file while
        // the folder still exists. The empty folder then keeps the shared log from pointing at a
        // place that is gone.
        ToolLog::instance().close();
        ToolLog::instance().configure(L"");
    }
    static std::string Content() { return ToolLogReader::FileText(); }

    TempFolder folder;
};

} // namespace

TEST_F(ToolLogTest, FileNameIsDatedBesideTheConfiguredFolder)
{
    // The folder's path goes into the pattern as literal text, so its backslashes and dots are
    // escaped first: "C:\a.b" becomes "C:\\a\.b". The name is joined to it with a forward slash.
    const std::wstring path = ToolLog::instance().currentFilePath();
    EXPECT_TRUE(std::regex_match(WideToUtf8(path),
                                 std::regex(std::regex_replace(WideToUtf8(folder.path()), std::regex(R"([\\.])"),
                                                               R"(\$&)") +
                                            R"(/toollog_\d{4}-\d{2}-\d{2}\.log)")))
        << WideToUtf8(path);
}

TEST_F(ToolLogTest, WithoutAFolderTheFileIsInTheRootOfTheCurrentDrive)
{
    // Replaces the folder set by SetUp(). The test asks for the path and logs no line.
    ToolLog::instance().configure(L"");
    // A backslash: a leading "/" would be a path of the Linux root under Wine.
    const std::wstring path = ToolLog::instance().currentFilePath();
    EXPECT_TRUE(std::regex_match(WideToUtf8(path), std::regex(R"(\\toollog_\d{4}-\d{2}-\d{2}\.log)")))
        << WideToUtf8(path);
}

TEST_F(ToolLogTest, LineHasTimestampWithThreeDigitMillisecondsLevelAndText)
{
    // A LogLine without a name lives until the end of its statement, so the pieces streamed in one
    // statement form one line: "reg:" and 42 become "reg:42".
    LogLine(LogLevel::Info) << "begin extract log";
    LogLine(LogLevel::Warning) << "reg:" << 42;
    LogLine(LogLevel::Error) << L"x";
    LogLine(LogLevel::Debug) << "d";
    LogLine(LogLevel::Critical) << "c";
    const std::string content = Content();
    // regex_match has to cover the whole content, so an extra, missing or reordered line fails, as
    // does a line end other than CR LF. The timestamp is spelled out for the first line; the
    // others accept any text in the brackets.
    const std::regex shape(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] \[INFO\] begin extract log\r\n)"
                           R"(\[[^\]]+\] \[WARNING\] reg:42\r\n)"
                           R"(\[[^\]]+\] \[ERROR\] x\r\n)"
                           R"(\[[^\]]+\] \[DEBUG\] d\r\n)"
                           R"(\[[^\]]+\] \[CRITICAL\] c\r\n)");
    EXPECT_TRUE(std::regex_match(content, shape)) << content;
}

TEST_F(ToolLogTest, EmptyStatementWritesNothingAndCreatesNoFile)
{
    { LogLine line(LogLevel::Info); }
    // Streaming an empty text counts the same as streaming nothing. That no file appears also
    // shows that neither configure() nor an empty line opens one.
    LogLine(LogLevel::Info) << "";
    EXPECT_FALSE(FileSystem::Exists(ToolLog::instance().currentFilePath()));
}

TEST_F(ToolLogTest, WideTextIsStoredAsUtf8)
{
    LogLine(LogLevel::Info) << L"user J\u00fcrgen in C:\\\u7528\u6237";
    EXPECT_NE(Content().find("user J\xc3\xbcrgen in C:\\\xe7\x94\xa8\xe6\x88\xb7\r\n"), std::string::npos);
}

TEST_F(ToolLogTest, AppendsAcrossCloseAndReopen)
{
    // The file exists before the log first opens it, as after an earlier run on the same day, so
    // both the first opening and the one after close() must append.
    WriteTestFile(ToolLog::instance().currentFilePath(), "earlier run\r\n");
    LogLine(LogLevel::Info) << "first";
    ToolLog::instance().close();
    LogLine(LogLevel::Info) << "second";
    const std::string content = Content();
    // Searching backwards from position 0 can match at the very start alone, so this means "begins
    // with".
    EXPECT_EQ(content.rfind("earlier run\r\n", 0), 0u);
    const auto first = content.find("[INFO] first");
    const auto second = content.find("[INFO] second");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

TEST_F(ToolLogTest, ConfigureCreatesMissingParents)
{
    const std::wstring nested = folder / L"a\\b\\c";
    ToolLog::instance().configure(nested);
    // Checked before a line is logged: configure() itself creates the folders, not the first
    // write.
    EXPECT_TRUE(FileSystem::IsDirectory(nested));
    LogLine(LogLevel::Info) << "here";
    ToolLog::instance().close();
    EXPECT_NE(FileSystem::ReadWholeFile(ToolLog::instance().currentFilePath()).find("here"), std::string::npos);
}

TEST_F(ToolLogTest, UncreatableFolderDropsLinesUntilReconfigured)
{
    // A plain file takes the place of the parent folder, so "blocker\log" cannot be created.
    // Neither configure() nor the line logged after it may throw, since an exception would fail
    // the test.
    WriteTestFile(folder / L"blocker", "a file where a folder should be");
    ToolLog::instance().configure(folder / L"blocker\\log");
    LogLine(LogLevel::Error) << "dropped";
    EXPECT_FALSE(FileSystem::Exists(ToolLog::instance().currentFilePath()));

    ToolLog::instance().close();
    ToolLog::instance().configure(folder.path());
    LogLine(LogLevel::Info) << "kept";
    EXPECT_NE(Content().find("kept"), std::string::npos);
}

TEST_F(ToolLogTest, ConfigureKeepsAnOpenFileUntilClose)
{
    // At start-up lines are written before the folder is known; they and the lines that follow
    // stay in the file already open until the operation closes the log.
    const std::wstring firstFile = ToolLog::instance().currentFilePath();
    LogLine(LogLevel::Info) << "before";
    const std::wstring later = folder / L"later";
    ToolLog::instance().configure(later);
    // currentFilePath() follows the configured folder at once, even while lines still go to the
    // file opened earlier. It tells where the next opened file will be, which is why both paths
    // are taken before they are needed.
    const std::wstring laterFile = ToolLog::instance().currentFilePath();
    LogLine(LogLevel::Info) << "still first";
    EXPECT_FALSE(FileSystem::Exists(laterFile));

    ToolLog::instance().close();
    LogLine(LogLevel::Info) << "after close";
    ToolLog::instance().close();
    const std::string first = FileSystem::ReadWholeFile(firstFile);
    EXPECT_NE(first.find("[INFO] before\r\n"), std::string::npos);
    EXPECT_NE(first.find("[INFO] still first\r\n"), std::string::npos);
    EXPECT_EQ(first.find("after close"), std::string::npos);
    ASSERT_TRUE(FileSystem::Exists(laterFile));
    EXPECT_NE(FileSystem::ReadWholeFile(laterFile).find("[INFO] after close\r\n"), std::string::npos);
}

// A long step writes from a worker while the window's thread may end an operation (close) at the
// same time: no line may be lost or torn, and nothing may crash.
TEST_F(ToolLogTest, ClosingWhileAnotherThreadWritesLosesNoLine)
{
    constexpr int Lines = 2000;
    std::atomic<bool> writing{true};
    // Closes the log over and over, so that a line may find the file closed at any moment and has
    // to open it again.
    std::thread closer([&] {
        while (writing)
            ToolLog::instance().close();
    });
    for (int i = 0; i < Lines; ++i)
        LogLine(LogLevel::Info) << "line " << i;
    writing = false;
    // The thread uses the local flag by reference and must be joined before the flag goes away; a
    // thread still joinable at its destruction would also end the program.
    closer.join();
    ToolLog::instance().close();

    const std::string content = Content();
    int count = 0;
    for (std::size_t at = content.find("] [INFO] line "); at != std::string::npos;
         at = content.find("] [INFO] line ", at + 1)) {
        const std::size_t end = content.find("\r\n", at);
        ASSERT_NE(std::string::npos, end);
        EXPECT_EQ("line " + std::to_string(count), content.substr(at + 9, end - at - 9));
        ++count;
    }
    EXPECT_EQ(Lines, count);
}

// The run's user's name forms are hidden wherever they stand in a text a line is given as a value
// (a path, an error's what(), wide or narrow, glued into a file's name too), and the code's own
// words keep a word that holds one.
TEST_F(ToolLogTest, HidesTheUsersNameFormsInEveryValueAndKeepsTheCodesOwnWords)
{
    struct Case {
        std::wstring value;
        const char* written;
    };
    // Case is ignored, and the longer form wins: "root.CORP" becomes "***", not "***.CORP". A form
    // is also hidden inside a longer word, so "rootsmith" becomes "***smith".
    const Case cases[] = {
        {L"C:\\Users\\ROOT\\Desktop\\x.log", "C:\\Users\\***\\Desktop\\x.log"},
        {L"C:/Users/root.CORP/a", "C:/Users/***/a"},
        {L"C:\\Users\\x\\rootsmith_notes.log", "C:\\Users\\x\\***smith_notes.log"},
        {L"1", "1"},
    };
    ToolLog::instance().HideNames(NameForms(L"Root", L"root.corp"));
    for (const Case& c : cases) {
        LogLine(LogLevel::Info) << "keyroot wide: " << c.value;
        LogLine(LogLevel::Info) << "keyroot narrow: " << WideToUtf8(c.value);
        const std::string error = WideToUtf8(c.value);
        // c_str() gives a const char*, which is treated as a value, while the literal before it is
        // a char array and keeps the "root" in "keyroot".
        LogLine(LogLevel::Info) << "keyroot what: " << error.c_str();
    }
    // The forms belong to the shared log and TearDown() does not reset them, so they are cleared
    // here for the tests that follow.
    ToolLog::instance().HideNames(NameForms());
    LogLine(LogLevel::Info) << "none: " << std::string("C:\\Users\\root\\a");
    const std::string content = Content();
    for (const Case& c : cases)
        for (const char* kind : {"wide", "narrow", "what"})
            EXPECT_NE(std::string::npos,
                      content.find(std::string("] [INFO] keyroot ") + kind + ": " + c.written + "\r\n"))
                << kind << " " << c.written;
    EXPECT_NE(std::string::npos, content.find("] [INFO] none: C:\\Users\\root\\a\r\n")) << "no forms hide nothing";
}
