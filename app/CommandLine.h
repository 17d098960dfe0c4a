#pragma once
#include <string>
#include <vector>

// What the program was started to do. Without arguments it is the dialog; the other commands
// run unattended, without window or box.
enum class ToolCommand {
    Dialog,
    Usage,   // /?
    LogsOn,  // /logs:on [/components] [/user:console|SID]
    LogsOff, // /logs:off [/user:console|SID]
    Collect, // /collect [/out:FOLDER] [/mask] [/zip] [/keep] [/overwrite] [/user:console|SID]
    NotUnderstood,
};

struct CommandLineRequest {
    ToolCommand command = ToolCommand::Dialog;
    bool components = false;
    std::wstring outFolder; // as given; empty: the default output folder
    bool mask = false;
    bool zip = false;
    bool keep = false;
    bool overwrite = false;
    bool json = false; // the last output line is one JSON object describing the run
    std::wstring user; // /user: as given ("console" or a SID); empty: the user running the tool
    std::wstring whyNotUnderstood; // for NotUnderstood: one line naming the fault
};

// Switches start with '/' or '-'; their case does not matter, a value's does. arguments: the
// command line split as the C runtime splits it, without the program's own name.
CommandLineRequest ParseCommandLine(const std::vector<std::wstring>& arguments);

// This process's arguments, without the program's own name.
std::vector<std::wstring> ProgramArguments();

// What /? prints: the commands and the exit codes.
const wchar_t* UsageText();
