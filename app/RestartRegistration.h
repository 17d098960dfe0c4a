#pragma once
#include <windows.h>

#include <string>

// Restart support as the dialog framework gives its applications, restart only (no recovery):
// Windows may start the tool again after an update, a reboot or a crash. The command line of the
// restart names this run with a new identifier, as the framework's does.
HRESULT RegisterForRestart();

// "/RestartByRestartManager:" followed by the identifier in its braced registry form.
std::wstring RestartCommandLine(const GUID& identifier);
