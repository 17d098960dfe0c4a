/*
 * Chooses between the dialog application and an unattended console run from the parsed command
 * line, and returns the exit code of the one that ran.
 */
#include "app/CommandLine.h"
#include "app/ConsoleOutput.h"
#include "app/KelvoInfoCollectToolMFCApp.h"
#include "app/UnattendedRun.h"
#include "product/GetProductRegInfo.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const CommandLineRequest request = ParseCommandLine(ProgramArguments());
    if (request.command == ToolCommand::Dialog) {
        CKelvoInfoCollectToolMFCApp app;
        app.InitInstance();
        return app.ExitCode();
    }
    ConsoleOutput console;
    const std::unique_ptr<AccountFacts> accounts = SystemAccountFacts();
    // The lambda makes a product reader bound to the registry of the profile it is given.
    return RunUnattended(
        request, console,
        [](const UserProfile& profile) { return std::make_unique<GetProductRegInfo>(profile.registry); }, *accounts);
}
