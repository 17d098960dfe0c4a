/*
 * Turns the program's arguments into a CommandLineRequest, or into a NotUnderstood request with
 * one line of reason. ProgramArguments splits the process's command line; ParseCommandLine first
 * repairs arguments that swallowed a quote, then reads the switches one by one into the request,
 * and checks at the end which of them go together. No arguments, a failed split and a lone restart
 * switch all end in the default request, which starts the dialog.
 */
#include "app/CommandLine.h"

#include "core/UniqueHandle.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <utility>

namespace {

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// Starts from a fresh request, so nothing parsed before the fault carries over; a caller that
// wants a flag kept sets it again on the result.
CommandLineRequest NotUnderstood(const std::wstring& why)
{
    CommandLineRequest request;
    request.command = ToolCommand::NotUnderstood;
    request.whyNotUnderstood = why;
    return request;
}

// The switch a restart by the system adds (see RestartRegistration.h): it starts the dialog.
const wchar_t RestartSwitch[] = L"restartbyrestartmanager";

// The switches of /collect that take no value.
bool* CollectFlag(CommandLineRequest& request, const std::wstring& name)
{
    // The pointers lead into the caller's request, so the result is valid only as long as that
    // object. Names are compared exactly, so the caller passes them in lower case.
    const std::pair<const wchar_t*, bool*> flags[] = {
        {L"mask", &request.mask}, {L"zip", &request.zip}, {L"keep", &request.keep}, {L"overwrite", &request.overwrite}};
    for (const auto& [flagName, flag] : flags) {
        if (name == flagName)
            return flag;
    }
    return nullptr;
}

// S-1- and then numbers separated by '-': the form of a SID, whether or not it names anybody here.
bool LooksLikeSid(const std::wstring& text)
{
    if (text.size() < 5 || Lower(text.substr(0, 4)) != L"s-1-")
        return false;
    // Tells whether the last character read was a digit, so that each hyphen needs a number before
    // it and the text can't end in one. S-1-5-18 passes; S-1--5 fails at the second hyphen of the
    // pair; S-1-5- runs through the loop and is refused by the final return.
    bool digitBefore = false;
    for (std::size_t i = 4; i < text.size(); ++i) {
        if (text[i] >= L'0' && text[i] <= L'9') {
            digitBefore = true;
        } else if (text[i] == L'-' && digitBefore) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

// Splits text as the C runtime splits a command line.
std::vector<std::wstring> SplitArguments(const std::wstring& text)
{
    std::vector<std::wstring> arguments;
    int count = 0;
    // The first word of a command line is the program's name, split by other rules: put one in.
    const UniqueLocalMemory<LPWSTR> split(::CommandLineToArgvW((L"x " + text).c_str(), &count));
    // Index 0 is the x put in above. A failed split gives null and so an empty list, as does a
    // text with nothing after the quote.
    for (int i = 1; split && i < count; ++i)
        arguments.emplace_back(split.get()[i]);
    return arguments;
}

// "/out:C:\Logs\" /zip: the runtime reads \" as a quote inside the argument, so the argument
// holds the folder, a quote and the rest of the line. A folder ends there with the backslash that
// was meant, and the rest is read as the arguments it was.
std::vector<std::wstring> WithTrailingBackslashesMended(const std::vector<std::wstring>& arguments)
{
    std::vector<std::wstring> mended;
    for (const std::wstring& argument : arguments) {
        const std::size_t quote = argument.find(L'"');
        if (quote == std::wstring::npos) {
            mended.push_back(argument);
            continue;
        }
        // Worked through: /out:C:\Logs" /zip is cut at the quote into /out:C:\Logs, which gets its
        // backslash back, and the rest, which yields /zip. With a quote at the very end the rest
        // is empty and nothing more is added.
        mended.push_back(argument.substr(0, quote) + L"\\");
        for (const std::wstring& rest : SplitArguments(argument.substr(quote + 1)))
            mended.push_back(rest);
    }
    return mended;
}

} // namespace

CommandLineRequest ParseCommandLine(const std::vector<std::wstring>& givenArguments)
{
    const std::vector<std::wstring> arguments = WithTrailingBackslashesMended(givenArguments);
    CommandLineRequest request;
    std::set<std::wstring> seen;
    std::vector<std::wstring> commands;   // as written, for the messages
    std::vector<std::wstring> collectOnly; // switches that need /collect, as written
    bool restart = false;
    for (const std::wstring& argument : arguments) {
        if (argument.size() < 2 || (argument[0] != L'/' && argument[0] != L'-'))
            return NotUnderstood(L"not a switch: " + argument);
        // The first colon ends the name, so later ones stay in the value: in /OUT:C:\Logs it is at
        // index 4, the name is the 3 characters from index 1, lowered to out, and the value is
        // C:\Logs.
        const std::size_t colon = argument.find(L':');
        const std::wstring name = Lower(argument.substr(1, colon == std::wstring::npos ? std::wstring::npos : colon - 1));
        const bool hasValue = colon != std::wstring::npos;
        const std::wstring value = hasValue ? argument.substr(colon + 1) : std::wstring();
        // Compared by name without the value, so /logs:on /logs:off is refused as a repeat, and so
        // is /zip -ZIP.
        if (!seen.insert(name).second)
            return NotUnderstood(L"switch given twice: " + argument);

        // The branches also test whether a value was given, so a known switch in the wrong form,
        // such as /zip:1 or a bare /logs, falls through to the unknown switch message. A later
        // command overwrites request.command, which is why commands keeps them all for the check
        // after the loop.
        if (name == L"?" && !hasValue) {
            request.command = ToolCommand::Usage;
            commands.push_back(argument);
        } else if (name == L"logs" && Lower(value) == L"on") {
            request.command = ToolCommand::LogsOn;
            commands.push_back(argument);
        } else if (name == L"logs" && Lower(value) == L"off") {
            request.command = ToolCommand::LogsOff;
            commands.push_back(argument);
        } else if (name == L"collect" && !hasValue) {
            request.command = ToolCommand::Collect;
            commands.push_back(argument);
        } else if (name == L"components" && !hasValue) {
            request.components = true;
        } else if (name == L"json" && !hasValue) {
            request.json = true;
        } else if (name == L"user" && hasValue) {
            if (Lower(value) != L"console" && !LooksLikeSid(value))
                return NotUnderstood(L"/user: takes console or a SID (S-1-...): " + argument);
            // Stored in one spelling: Console becomes console, and s-1-5-18 becomes S-1-5-18, so
            // later comparisons needn't fold case.
            request.user = Lower(value) == L"console" ? std::wstring(L"console") : L"S" + value.substr(1);
        } else if (name == L"out" && hasValue) {
            if (value.empty())
                return NotUnderstood(L"/out: needs a folder: " + argument);
            request.outFolder = value;
            collectOnly.push_back(argument);
        } else if (bool* flag = CollectFlag(request, name); flag && !hasValue) {
            *flag = true;
            collectOnly.push_back(argument);
        } else if (name == RestartSwitch && hasValue) {
            restart = true;
        } else {
            return NotUnderstood(L"unknown switch: " + argument);
        }
    }

    if (restart) {
        // Counts the mended arguments. The value of the switch is not looked at, and the fresh
        // request returned below means the dialog.
        if (arguments.size() != 1)
            return NotUnderstood(L"the restart switch stands alone");
        return CommandLineRequest();
    }
    // The rules on combinations wait until the whole line is read, so /zip /collect is as good as
    // /collect /zip.
    if (commands.size() > 1)
        return NotUnderstood(L"one command at a time: " + commands[0] + L" and " + commands[1]);
    if (request.components && request.command != ToolCommand::LogsOn)
        return NotUnderstood(L"/components goes with /logs:on only");
    if (!collectOnly.empty() && request.command != ToolCommand::Collect)
        return NotUnderstood(collectOnly.front() + L" goes with /collect only");
    // The command is still Dialog when none was given, so /user: alone is refused here too, as it
    // is with /?.
    if (!request.user.empty() && request.command != ToolCommand::LogsOn && request.command != ToolCommand::LogsOff &&
        request.command != ToolCommand::Collect)
        return NotUnderstood(L"/user: goes with /logs:on, /logs:off and /collect only");
    if (request.json && request.command == ToolCommand::Dialog) {
        // A script waits for its JSON; a dialog would wait for a user who may not be there.
        CommandLineRequest alone = NotUnderstood(L"/json goes with a command");
        // NotUnderstood starts afresh, so the flag is set again to let the caller see that JSON
        // was asked for.
        alone.json = true;
        return alone;
    }
    return request;
}

std::vector<std::wstring> ProgramArguments()
{
    int count = 0;
    const UniqueLocalMemory<LPWSTR> split(::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::wstring> arguments;
    // An empty list is also what a start without arguments gives, so a failed split leads to the
    // dialog.
    if (!split)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(split.get()[i]);
    return arguments;
}

// Nothing ties this text to the parser: a switch added to ParseCommandLine needs its line here by
// hand. The literal lasts as long as the program, so the caller frees nothing.
const wchar_t* UsageText()
{
    return L"Usage: KelvoInfoCollectTool [command]\n"
           L"  (none)             the dialog\n"
           L"  /logs:on [/components]\n"
           L"                     switches the editor's debug logging on (with /components also the\n"
           L"                     update and preview logs) and ends; the switches stay on\n"
           L"  /logs:off          switches every log switch off and ends\n"
           L"  /collect [/out:FOLDER] [/overwrite] [/keep] [/mask] [/zip]\n"
           L"                     collects the logs, the registry settings and the product report into\n"
           L"                     FOLDER (an absolute path; default: KelvoExtractInfo on the desktop),\n"
           L"                     then clears the editor's old logs\n"
           L"      /overwrite     collects into a FOLDER that holds an earlier collection (what its\n"
           L"                     manifest.json lists goes; nothing else may be there) and replaces\n"
           L"                     FOLDER.zip\n"
           L"      /keep          leaves the editor's old logs in place\n"
           L"      /mask          masks personal data in the collected text files\n"
           L"      /zip           packs FOLDER into FOLDER.zip beside it\n"
           L"  /user:console      with /logs:on, /logs:off or /collect: acts for the user signed in at\n"
           L"                     the console (the system account does so without /user:)\n"
           L"  /user:SID          ... for the profile of that SID on this machine (its hive is loaded\n"
           L"                     for the run when the user is not signed in); default FOLDER: that\n"
           L"                     user's desktop. Only an editor in that user's session (without\n"
           L"                     /user:, the tool's own) keeps /logs:on and /logs:off from running\n"
           L"  /json              with any command: ends the output with one JSON object (exit code,\n"
           L"                     result code, folder, archive with its size and SHA-256, warnings,\n"
           L"                     leak check), one line of fewer than 2048 characters\n"
           L"  /?                 this text\n"
           L"Switches may start with / or -; case does not matter.\n"
           L"Exit codes: 0 success; 1 command line not understood; 2 unusable /out: folder;\n"
           L"  3 output folder not empty (add /overwrite), or it holds files the tool did not write,\n"
           L"  or FOLDER.zip exists (add /overwrite); 4 the editor is running (/logs:on, /logs:off);\n"
           L"  5 the tool is already running (in this session, or in another one after a wait of up\n"
           L"  to 5 seconds); 6 no editor installed; 7 packing failed (the folder is complete);\n"
           L"  8 no profile to act for (nobody at the console, a SID without a profile\n"
           L"  here, or its registry cannot be loaded); 100 + N: the first step that failed ended with\n"
           L"  the tool's result code -N (114: -14, copy file failure), which the last line\n"
           L"  (Result: -14, ...) names.\n"
           L"  In a batch file: if errorlevel 1 ( failed ); if errorlevel 100 ( a step failed ).\n";
}
