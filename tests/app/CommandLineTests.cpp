// The command line as the program reads it, and the /out: folder as it is checked and spelled.
#include "app/CommandLine.h"
#include "core/TextConversion.h"
#include "logs/OutputFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

namespace {

// Puts a parsed request into one line of text, so that a test compares a whole request with a
// single string. The parts come in a fixed order (command, components, out, overwrite, keep, mask,
// zip, json, user), whatever order the switches were given in: "/zip /MASK -collect" reads
// "collect mask zip". The expected texts in the tables below rely on this order and on the space
// before each part.
std::string Describe(const CommandLineRequest& request)
{
    std::string text;
    switch (request.command) {
    case ToolCommand::Dialog: text = "dialog"; break;
    case ToolCommand::Usage: text = "usage"; break;
    case ToolCommand::LogsOn: text = "logs on"; break;
    case ToolCommand::LogsOff: text = "logs off"; break;
    case ToolCommand::Collect: text = "collect"; break;
    // Returns at once, so a refused request shows its reason and nothing of the switches read
    // before the refusal.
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
    if (!request.user.empty())
        text += " user=" + WideToUtf8(request.user);
    return text;
}

TEST(CommandLine, ReadsEachCommandWithItsSwitches)
{
    // The arguments on the left are without the program's name, and an empty list is a start
    // without arguments. Case does not matter in names and "-" does for "/", but a folder keeps
    // its spelling. The value of /user: is brought to one form: "Console" reads "console", and
    // "s-1-5-21-..." gets a capital S. A refusal quotes the argument as it was typed, so
    // "/OUT:C:\b" keeps its capitals.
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
        {{L"/logs:on", L"/USER:Console"}, "logs on user=console"},
        {{L"/user:s-1-5-21-7-7-7-1042", L"/logs:off"}, "logs off user=S-1-5-21-7-7-7-1042"},
        {{L"/collect", L"/mask", L"/user:S-1-5-18"}, "collect mask user=S-1-5-18"},
        {{L"/user:console"}, "not understood: /user: goes with /logs:on, /logs:off and /collect only"},
        {{L"/?", L"/user:console"}, "not understood: /user: goes with /logs:on, /logs:off and /collect only"},
        {{L"/collect", L"/user:kimlee"}, "not understood: /user: takes console or a SID (S-1-...): /user:kimlee"},
        {{L"/collect", L"/user:S-1-5-"}, "not understood: /user: takes console or a SID (S-1-...): /user:S-1-5-"},
        {{L"/collect", L"/user:"}, "not understood: /user: takes console or a SID (S-1-...): /user:"},
        {{L"/json"}, "not understood: /json goes with a command"},
        {{L"/"}, "not understood: not a switch: /"},
        {{L""}, "not understood: not a switch: "},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the arguments
    // are printed because the expected text alone does not tell which row failed.
    for (const auto& [arguments, expected] : rows) {
        std::string given;
        for (const std::wstring& argument : arguments)
            given += WideToUtf8(argument) + " ";
        EXPECT_EQ(expected, Describe(ParseCommandLine(arguments))) << given;
    }
}

// Every command, as given and as the parser reads it.
struct CommandRow {
    std::vector<std::wstring> arguments;
    std::string read; // Describe() of the command alone
};
// The dialog is the row without arguments, so a switch combined with it stands alone on the
// command line. The texts in the second column are also the keys that SwitchRow::goesWith is
// matched against.
const CommandRow Commands[] = {
    {{}, "dialog"}, {{L"/?"}, "usage"}, {{L"/logs:on"}, "logs on"}, {{L"/logs:off"}, "logs off"}, {{L"/collect"}, "collect"},
};

// Every switch that goes with some commands only: the commands it goes with (by what they read
// as), what it adds to them, and the refusal it gets with any other. A new switch is a new row.
struct SwitchRow {
    // Begins with one "/" and has its value, if any, after the first colon: the test of repeated
    // switches cuts the name out by these two marks.
    std::wstring argument;
    // Each entry has to equal a CommandRow::read exactly; a misspelled one would make the test
    // expect a refusal. The list may not be empty, since the last entry is taken as the command to
    // repeat the switch with.
    std::vector<std::string> goesWith;
    std::string adds;    // to Describe() of a command it goes with
    std::string refusal; // with any other command
};
// The refusals are without the "not understood: " that the tests put in front. Most quote the
// argument with its value, as "/out:C:\IT" does, but the one for /user: names the switch without
// its value.
const SwitchRow Switches[] = {
    {L"/components", {"logs on"}, " components", "/components goes with /logs:on only"},
    {L"/out:C:\\IT", {"collect"}, " out=C:\\IT", "/out:C:\\IT goes with /collect only"},
    {L"/overwrite", {"collect"}, " overwrite", "/overwrite goes with /collect only"},
    {L"/keep", {"collect"}, " keep", "/keep goes with /collect only"},
    {L"/mask", {"collect"}, " mask", "/mask goes with /collect only"},
    {L"/zip", {"collect"}, " zip", "/zip goes with /collect only"},
    // Alone, /json is refused: a script that waits for its JSON must not get a dialog.
    {L"/json", {"usage", "logs on", "logs off", "collect"}, " json", "/json goes with a command"},
    {L"/user:console", {"logs on", "logs off", "collect"}, " user=console",
     "/user: goes with /logs:on, /logs:off and /collect only"},
};

// The arguments in one line for a failure message, each followed by a space; the start without
// arguments gives an empty text.
std::string Given(const std::vector<std::wstring>& arguments)
{
    std::string given;
    for (const std::wstring& argument : arguments)
        given += WideToUtf8(argument) + " ";
    return given;
}

// Each switch with each command, before it and after it: taken where it belongs, refused
// (naming the switch) everywhere else.
TEST(CommandLine, TakesASwitchOnlyWithTheCommandsItGoesWith)
{
    // Eight switches, five commands and two orders make 80 parses. For the dialog both orders are
    // the same single argument.
    for (const SwitchRow& row : Switches) {
        for (const CommandRow& command : Commands) {
            // Looks the command up by its text: "/json" with the dialog finds no "dialog" in its
            // list, so the refusal "/json goes with a command" is expected.
            const bool goes =
                std::find(row.goesWith.begin(), row.goesWith.end(), command.read) != row.goesWith.end();
            // Appending is enough because Describe() puts the command first and only one switch is
            // given: "collect" and " zip" make "collect zip".
            const std::string expected = goes ? command.read + row.adds : "not understood: " + row.refusal;
            std::vector<std::wstring> after = command.arguments;
            after.push_back(row.argument);
            // With the switch in front, the parser meets it before it knows the command, so it can
            // judge the pair only once it has seen both. The expected text is the same as for the
            // other order.
            std::vector<std::wstring> before = {row.argument};
            before.insert(before.end(), command.arguments.begin(), command.arguments.end());
            EXPECT_EQ(expected, Describe(ParseCommandLine(after))) << Given(after);
            EXPECT_EQ(expected, Describe(ParseCommandLine(before))) << Given(before);
        }
    }
}

// Any switch or command given twice, in whatever spelling, is refused naming the second; so is a
// second command.
TEST(CommandLine, RefusesASwitchOrCommandGivenTwice)
{
    for (const SwitchRow& row : Switches) {
        const std::wstring& name = row.argument;
        // Builds a second spelling of the same switch. The position of the colon serves as a
        // length counted from index 1, which keeps the colon: in "/out:C:\IT" it is at 4, so four
        // characters, "out:", are taken and give "-out:". Without a colon the whole rest is taken,
        // as in "-zip".
        std::wstring other = L"-" + name.substr(1, name.find(L':') == std::wstring::npos ? std::wstring::npos
                                                                                        : name.find(L':'));
        // Upper case comes before the value is added, so only the name changes: "-OUT:" and then
        // "-OUT:D:\other".
        std::transform(other.begin(), other.end(), other.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
        if (name.find(L':') != std::wstring::npos)
            other += L"D:\\other";
        // The last command the switch goes with, so that the repetition is the only thing to
        // refuse. The result is used without a check for the end, so that entry must be in
        // Commands.
        const CommandRow& command = *std::find_if(std::begin(Commands), std::end(Commands), [&](const CommandRow& c) {
            return c.read == row.goesWith.back();
        });
        std::vector<std::wstring> arguments = command.arguments;
        arguments.push_back(name);
        arguments.push_back(other);
        // The second spelling is quoted as given. For /user: it is "-USER:D:\other", whose value
        // is neither console nor a SID, and still the repetition is what gets reported.
        EXPECT_EQ("not understood: switch given twice: " + WideToUtf8(other), Describe(ParseCommandLine(arguments)))
            << Given(arguments);
    }
    // What counts as given twice is the name before the colon: /logs:off and /logs:on share it, so
    // they are a repeated switch. Two commands with different names get the "one command at a
    // time" refusal, which quotes both in the order given, even with a switch between them.
    const std::pair<std::vector<std::wstring>, std::string> rows[] = {
        {{L"/collect", L"/COLLECT"}, "switch given twice: /COLLECT"},
        {{L"/?", L"-?"}, "switch given twice: -?"},
        {{L"/logs:on", L"/logs:ON"}, "switch given twice: /logs:ON"},
        {{L"/logs:off", L"/logs:on"}, "switch given twice: /logs:on"},
        {{L"/logs:on", L"/collect"}, "one command at a time: /logs:on and /collect"},
        {{L"/logs:off", L"/?"}, "one command at a time: /logs:off and /?"},
        {{L"/collect", L"/mask", L"/logs:off"}, "one command at a time: /collect and /logs:off"},
    };
    for (const auto& [arguments, why] : rows)
        EXPECT_EQ("not understood: " + why, Describe(ParseCommandLine(arguments))) << Given(arguments);
}

// A switch the tool does not know, a known one with a value it does not take or without the
// value it needs, and a word that is not a switch: each refused, naming it, with any command.
TEST(CommandLine, RefusesWhatItDoesNotKnow)
{
    // The reason for each argument when no command of the same name stands before it. The colon
    // decides between two refusals: "/out" without it is an unknown switch, while "/out:" is known
    // and lacks its folder.
    const std::pair<std::wstring, std::string> rows[] = {
        {L"/verbose", "unknown switch: /verbose"},
        {L"/mask:yes", "unknown switch: /mask:yes"},
        {L"/json:1", "unknown switch: /json:1"},
        {L"/components:all", "unknown switch: /components:all"},
        {L"/collect:now", "unknown switch: /collect:now"},
        {L"/logs:maybe", "unknown switch: /logs:maybe"},
        {L"/logs", "unknown switch: /logs"},
        {L"/out", "unknown switch: /out"},
        {L"/?:x", "unknown switch: /?:x"},
        {L"//collect", "unknown switch: //collect"},
        {L"--zip", "unknown switch: --zip"},
        {L"/RestartByRestartManager", "unknown switch: /RestartByRestartManager"},
        {L"/out:", "/out: needs a folder: /out:"},
        {L"collect", "not a switch: collect"},
        {L"C:\\IT", "not a switch: C:\\IT"},
        {L"-", "not a switch: -"},
    };
    // The part before the first colon, or the whole argument if it has none, because substr()
    // takes npos as "to the end". "/?:x" gives "/?", and so counts as a repetition after the
    // command "/?".
    const auto nameOf = [](const std::wstring& argument) { return argument.substr(0, argument.find(L':')); };
    for (const auto& [argument, why] : rows) {
        // The dialog's row tries the argument alone. The usage row shows that "/?" does not excuse
        // a wrong argument after it.
        for (const CommandRow& command : Commands) {
            std::vector<std::wstring> arguments = command.arguments;
            arguments.push_back(argument);
            // After a command of the same name (/logs:on /logs:maybe) it is that name given twice.
            const bool sameName = !command.arguments.empty() && nameOf(command.arguments[0]) == nameOf(argument);
            EXPECT_EQ("not understood: " + (sameName ? "switch given twice: " + WideToUtf8(argument) : why),
                      Describe(ParseCommandLine(arguments)))
                << Given(arguments);
        }
    }
}

TEST(OutputFolder, IsSpelledAsTheFileSystemSeesIt)
{
    const TempFolder parent(L"C:\\");
    // Closing backslashes and "." and ".." parts go, and "/" becomes "\", while the case of the
    // drive letter stays. The root of a drive is not taken as it is but gets a folder of its own.
    // The folder "a" is not created here, so ".." is resolved from the text.
    const std::pair<std::wstring, std::wstring> rows[] = {
        {parent / L"Out", parent / L"Out"},
        {parent / L"Out\\\\", parent / L"Out"},
        {parent / L"a\\..\\Out\\.", parent / L"Out"},
        {parent.path() + L"/x/Out", parent / L"x\\Out"},
        {L"C:\\", L"C:\\KelvoExtractInfo"},
        {L"c:/", L"c:\\KelvoExtractInfo"},
    };
    for (const auto& [given, expected] : rows) {
        // The second argument is the folder used when none was given. No row expects it, so
        // falling back to it by mistake would fail the test.
        const OutputFolderCheck check = CheckOutputFolder(given, L"C:\\Default");
        EXPECT_EQ(WideToUtf8(expected), WideToUtf8(check.folder)) << WideToUtf8(given) << ": " << WideToUtf8(check.whyNot);
    }
    EXPECT_EQ("C:\\Default", WideToUtf8(CheckOutputFolder(L"", L"C:\\Default").folder)) << "no /out: given";
}

TEST(OutputFolder, RefusesWhatCannotBeAFolderOrWouldChangeTheExport)
{
    const TempFolder parent(L"C:\\");
    // A real file, for the rows that name it as the folder or as a parent of the folder.
    WriteTestFile(parent / L"file", "x");
    // Each reason is only a part of the full message. The rows expect a machine without a drive Q:
    // and a network without "nosuchserver". "C:\a:b" is accepted by the command line parser and
    // refused only here.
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
             // Each part has 200 characters, which a single name may have, so only the total is
             // too long: 200 times 201, plus 3 for the drive, makes 40203, above the 32767 that
             // Windows allows.
             for (int i = 0; i < 200; ++i)
                 deep += std::wstring(200, L'd') + L"\\";
             return deep;
         }(),
         "is longer than the longest path Windows allows"},
    };
    for (const auto& [given, why] : rows) {
        const OutputFolderCheck check = CheckOutputFolder(given, L"C:\\Default");
        // An empty folder is how a refusal shows. The path is cut to 40 characters in the message
        // because two of the rows run to tens of thousands.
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
    // "\Preferences.reg" takes 16 characters, and 243 + 16 = 259. One character more has to be
    // refused, so the two paths enclose the limit. The longer spelling tried below adds 8
    // characters, 251 in all, and still passes.
    const std::wstring longest = FolderPathOfLength(parent.path(), 243);
    const std::wstring tooLong = FolderPathOfLength(parent.path(), 244);
    // Checks the helper first: with paths of another length the results below would say nothing
    // about the limit.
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
