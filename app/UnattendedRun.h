#pragma once
#include "app/CommandLine.h"
#include "app/ConsoleOutput.h"
#include "app/LoggingSession.h"
#include "core/AccountFacts.h"

// Exit codes of the command line besides the tool's result codes (ErrorCode, all negative), which
// a failed step ends with.
enum UnattendedExitCode : int {
    ExitSuccess = 0,
    ExitNotUnderstood = 1,      // the usage is printed
    ExitBadOutputFolder = 2,    // the /out: folder cannot be used
    ExitOutputFolderNotClean = 3, // the folder holds files; /overwrite collects into it anyway
    ExitEditorRunning = 4,
    ExitAlreadyRunning = 5,
    ExitNoProduct = 6,
    ExitPackingFailed = 7,      // everything else succeeded; the folder is there, the archive is not
    ExitNoProfile = 8,          // /user: names no profile here, or nobody is at the console
};

// Runs a command of the command line (anything but the dialog) to its end, without window or
// box: its steps and result are printed to console, the tool log gets the dialog's lines for the
// same work. Returns the process's exit code. Refusals come before anything is changed.
// accounts: who runs the tool and who is at the console (whose run it is when /user: or the system
// account asks for another user).
int RunUnattended(const CommandLineRequest& request, ConsoleOutput& console,
                  const LoggingSession::ProductRegInfoFactory& makeProductRegInfo, AccountFacts& accounts);
