#pragma once
#include "app/CommandLine.h"
#include "app/ConsoleOutput.h"
#include "app/LoggingSession.h"
#include "core/AccountFacts.h"
#include "core/ErrorCode.h"

#include <cstddef>

// Exit codes of the command line. A failed step ends with 100 + the number of its result code
// (ErrorCode, all negative: -14 exits with 114): a batch file's "if errorlevel 1" sees it, and a
// deployment tool shows no 4294967282. The low codes are refusals and outcomes of the run's own.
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
    ExitFailedStepBase = 100,   // + the number of the first failed step's result code
};

// The exit code of a run whose first failed step ended with code (Success: ExitSuccess).
int ExitCodeOfResult(ErrorCode code);

// /json's line stays below this many characters: a deployment tool (Intune's remediations) keeps
// only the first 2,048 characters of a script's output.
constexpr std::size_t LongestJsonLine = 2047;

// Runs a command of the command line (anything but the dialog) to its end, without window or
// box: its steps and result are printed to console, the tool log gets the dialog's lines for the
// same work. Returns the process's exit code. Refusals come before anything is changed.
// accounts: who runs the tool and who is at the console (whose run it is when /user: or the system
// account asks for another user).
int RunUnattended(const CommandLineRequest& request, ConsoleOutput& console,
                  const LoggingSession::ProductRegInfoFactory& makeProductRegInfo, AccountFacts& accounts);
