#pragma once
#include "app/CommandLine.h"
#include "app/run/TaskRunner.h"

#include <cstdint>
#include <string>

// The tasks a run is made of; each lives in a file of its own.

// The product: its detection, the machine and product texts of the report (ProductTask.cpp).
// Refuses with NoProduct, or ProductInfoUnreadable (the first failure says why); a product that is
// registered but not installed refuses with NoProduct when notInstalledIsNoProduct.
RunTask OpenProductTask(bool notInstalledIsNoProduct);

// The switches (SwitchTasks.cpp): the editor's logging on, the component logs on or off (returns
// the outcome), leaving them on after the run, taking over what an earlier run left on.
RunTask SwitchOnTask();
RunTask SwitchComponentsTask(bool on);
RunTask LeaveSwitchesOnTask();
RunTask TakeOverSwitchesTask();

// "Collect logs" (CollectTask.cpp): the logs, both registry exports and the report into folder,
// then the old logs cleared (those that were collected) unless keepOldLogs. Fails when the logs
// could not be collected (nothing else is done then).
RunTask CollectTask(const std::wstring& folder, bool keepOldLogs);

// "Clear logs" (ClearTask.cpp): every old log; returns the outcome.
RunTask ClearOldLogsTask();

// "Data masking" (MaskTask.cpp) with the check for what it left of the user's name. Fails when
// masking failed.
RunTask MaskTask(const std::wstring& folder);

// An unattended collection's folder (OutputFolderTask.cpp). The check refuses a folder with
// foreign entries (with /overwrite: entries no manifest of the tool lists) and an archive that
// exists; the preparation removes the tool's earlier output (/overwrite), makes the folder and
// moves the tool log there.
RunTask CheckOutputTask(const CommandLineRequest& request, const std::wstring& folder);
RunTask PrepareOutputTask(const CommandLineRequest& request, const std::wstring& folder);

// The archive beside folder (PackTask.cpp). A failure to pack is a warning: the folder is complete.
struct PackOutcome {
    bool failed = false;
    bool packed = false; // then the archive, its size and SHA-256 (lower-case hex)
    std::wstring archive;
    std::uint64_t size = 0;
    std::string sha256;
};
RunTask PackTask(const std::wstring& folder, PackOutcome& outcome);

// A command of the command line as data: the switches its manifest names, and its tasks after the
// start (CommandTasks.cpp). pack: where the packing tells its outcome.
std::vector<std::string> CommandSwitches(const CommandLineRequest& request);
RunTaskList CommandTasks(const CommandLineRequest& request, const std::wstring& outputFolder, PackOutcome& pack);
// Where the lines of a command that collects nothing go: no folder appears on the desktop.
std::wstring CommandLogFolder(const CommandLineRequest& request, const UserProfile& profile);
