// The command line as the program reads it, and the /out: folder as it is checked and spelled.
#include "app/CommandLine.h"
#include "core/TextConversion.h"
#include "logs/OutputFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

std::string Describe(const CommandLineRequest& request)
{
    std::string text;
    switch (request.command) {
    case ToolCommand::Dialog: text = "dialog"; break;
    case ToolCommand::Usage: text = "usage"; break;
    case ToolCommand::LogsOn: text = "logs on"; break;
    case ToolCommand::LogsOff: text = "logs off"; break;
    case ToolCommand::Collect: text = "collect"; break;
    case ToolCommand::NotUnderstood: return "not understood: " + WideToUtf8(request.whyNotUnderstood);
    }
    if (request.components)
        text += " components";
    if (!request.outFolder.empty())
        text += " out=" + WideToUtf8(request.outFolder);
    for (const auto& [on, name] : {std::pair{request.overwrite, " overwrite"}, std::pair{request.keep, " keep"},
                                   std::pair{request.mask, " mask"}, std::pair{request.zip, " zip"}})
        text += on ? name : "";
    if (request.json)
        text += " json";
    return text;
}

TEST(CommandLine, ReadsEachCommandWithItsSwitches)
{
    const std::pair<std::vector<std::wstring>, std::string> rows[] = {
        {{}, "dialog"},
        {{L"/RestartByRestartManager:{0A1B2C3D-0000-0000-0000-000000000000}"}, "dialog"},
        {{L"/?"}, "usage"},
        {{L"-?"}, "usage"},
        {{L"/logs:on"}, "logs on"},
        {{L"-LOGS:ON", L"/Components"}, "logs on components"},
        {{L"/logs:OFF"}, "logs off"},
        {{L"/collect"}, "collect"},
        {{L"/logs:off", L"/JSON"}, "logs off json"},
        {{L"/collect", L"/json", L"/zip"}, "collect zip json"},
        {{L"/zip", L"/MASK", L"-collect", L"/Out:D:\\IT Logs\\Case 12", L"/keep", L"/overwrite"},
         "collect out=D:\\IT Logs\\Case 12 overwrite keep mask zip"},
        {{L"/collect", L"/out:C:\\a:b"}, "collect out=C:\\a:b"}, // the folder is checked later
        // "/out:C:\IT Collect\" /zip: the runtime reads the last \" as a quote, so the rest of
        // the line arrives inside the folder's argument.
        {{L"/collect", L"/out:C:\\IT Collect\" /mask /zip"}, "collect out=C:\\IT Collect\\ mask zip"},
        {{L"/out:C:\\IT Collect\"", L"/collect"}, "collect out=C:\\IT Collect\\"},
        {{L"/RestartByRestartManager:{x}", L"/collect"}, "not understood: the restart switch stands alone"},
        {{L"/collect", L"/logs:on"}, "not understood: one command at a time: /collect and /logs:on"},
        {{L"/?", L"/collect"}, "not understood: one command at a time: /? and /collect"},
        {{L"/keep", L"/logs:off"}, "not understood: /keep goes with /collect only"},
        {{L"/collect", L"/out:C:\\a", L"/OUT:C:\\b"}, "not understood: switch given twice: /OUT:C:\\b"},
        {{L"/mask:yes", L"/collect"}, "not understood: unknown switch: /mask:yes"},
        {{L"/collect:now"}, "not understood: unknown switch: /collect:now"},
        {{L"/json"}, "not understood: /json goes with a command"},
        {{L"/"}, "not understood: not a switch: /"},
        {{L""}, "not understood: not a switch: "},
    };
    for (const auto& [arguments, expected] : rows) {
        std::string given;
        for (const std::wstring& argument : arguments)
            given += WideToUtf8(argument) + " ";
        EXPECT_EQ(expected, Describe(ParseCommandLine(arguments))) << given;
    }
}

TEST(OutputFolder, IsSpelledAsTheFileSystemSeesIt)
{
    const TempFolder parent(L"C:\\");
    const std::pair<std::wstring, std::wstring> rows[] = {
        {parent / L"Out", parent / L"Out"},
        {parent / L"Out\\\\", parent / L"Out"},
        {parent / L"a\\..\\Out\\.", parent / L"Out"},
        {parent.path() + L"/x/Out", parent / L"x\\Out"},
        {L"C:\\", L"C:\\KelvoExtractInfo"},
        {L"c:/", L"c:\\KelvoExtractInfo"},
    };
    for (const auto& [given, expected] : rows) {
        const OutputFolderCheck check = CheckOutputFolder(given, L"C:\\Default");
        EXPECT_EQ(WideToUtf8(expected), WideToUtf8(check.folder)) << WideToUtf8(given) << ": " << WideToUtf8(check.whyNot);
    }
    EXPECT_EQ("C:\\Default", WideToUtf8(CheckOutputFolder(L"", L"C:\\Default").folder)) << "no /out: given";
}

TEST(OutputFolder, RefusesWhatCannotBeAFolderOrWouldChangeTheExport)
{
    const TempFolder parent(L"C:\\");
    WriteTestFile(parent / L"file", "x");
    const std::pair<std::wstring, const char*> rows[] = {
        {L"Logs", "is not an absolute path"},
        {L"\\Logs", "is not an absolute path"},
        {L"C:Logs", "is not an absolute path"},
        {L"\\\\server", "is not an absolute path"},
        {L"Q:\\Logs", "drive Q: does not exist"},
        {parent / L"file", "names a file, not a folder"},
        {parent / L"file\\sub\\deeper", "lies below a file"},
        {L"C:\\100%", "holds a character that a folder name or the registry export cannot use: %"},
        {L"C:\\IT\\%COMPUTERNAME%", "holds %COMPUTERNAME%, a variable that was not expanded (in PowerShell write "
                                    "$env:COMPUTERNAME)"},
        {L"\\\\nosuchserver\\share\\Logs", "the share \\\\nosuchserver\\share cannot be reached"},
        {L"\\\\nosuchserver\\share", "the share \\\\nosuchserver\\share cannot be reached"},
        {L"C:\\say \"hi\"", "holds a character"},
        {L"C:\\a\nb", "holds a character"},
        {L"C:\\a|b", "holds a character"},
        {L"C:\\a:b", "holds a character"},
        {L"C:\\" + std::wstring(32800, L'a'), "is longer than the longest path Windows allows"},
        {L"C:\\" + [] {
             std::wstring deep;
             for (int i = 0; i < 200; ++i)
                 deep += std::wstring(200, L'd') + L"\\";
             return deep;
         }(),
         "is longer than the longest path Windows allows"},
    };
    for (const auto& [given, why] : rows) {
        const OutputFolderCheck check = CheckOutputFolder(given, L"C:\\Default");
        EXPECT_TRUE(check.folder.empty()) << WideToUtf8(given.substr(0, 40));
        EXPECT_NE(std::string::npos, WideToUtf8(check.whyNot).find(why))
            << WideToUtf8(given.substr(0, 40)) << ": " << WideToUtf8(check.whyNot.substr(0, 200));
    }
}

// reg.exe writes "<folder>\Preferences.reg" through a plain path, at most 259 characters on a
// machine without long paths: the folder, as the file system will see it, may hold 243.
TEST(OutputFolder, TakesTheLongestFolderTheRegistryExportCanWriteInto)
{
    const TempFolder parent(L"C:\\");
    const std::wstring longest = FolderPathOfLength(parent.path(), 243);
    const std::wstring tooLong = FolderPathOfLength(parent.path(), 244);
    ASSERT_EQ(243u, longest.size());
    ASSERT_EQ(244u, tooLong.size());
    EXPECT_EQ(WideToUtf8(longest), WideToUtf8(CheckOutputFolder(longest, L"C:\\Default").folder));
    // Measured as resolved: a longer spelling of the longest folder is the same folder.
    EXPECT_EQ(WideToUtf8(longest), WideToUtf8(CheckOutputFolder(longest + L"\\.\\x\\..\\", L"C:\\Default").folder));
    const OutputFolderCheck refused = CheckOutputFolder(tooLong, L"C:\\Default");
    EXPECT_TRUE(refused.folder.empty());
    EXPECT_NE(std::string::npos, WideToUtf8(refused.whyNot).find("is longer than 243 characters"))
        << WideToUtf8(refused.whyNot);
}

} // namespace
