#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Restart support as the dialog framework gives its applications, restart only (no recovery):
// Windows may start the tool again after an update, a reboot or a crash. The command line of the
// restart names this run with a new identifier, as the framework's does.
HRESULT RegisterForRestart();

// "/RestartByRestartManager:" followed by the identifier in its braced registry form.
std::wstring RestartCommandLine(const GUID& identifier);

// The call RegisterForRestart makes with the command line and flags: the system's
// RegisterApplicationRestart, unless a test has put a recorder in its place (an empty one puts the
// system's back). Returns the one it replaces.
using RestartRegistrar = std::function<HRESULT(const std::wstring& commandLine, DWORD flags)>;
RestartRegistrar ReplaceRestartRegistrar(RestartRegistrar registrar);
