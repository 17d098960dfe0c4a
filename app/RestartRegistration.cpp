/*
 * Registers the tool with Windows for a restart under a fresh GUID. The call goes through one
 * replaceable function object, shared by RegisterForRestart and ReplaceRestartRegistrar.
 */
#include "app/RestartRegistration.h"

#include <objbase.h>

#include <utility>

namespace {

HRESULT RegisterWithTheSystem(const std::wstring& commandLine, DWORD flags)
{
    return ::RegisterApplicationRestart(commandLine.c_str(), flags);
}

RestartRegistrar& Registrar()
{
    static RestartRegistrar registrar = RegisterWithTheSystem;
    return registrar;
}

} // namespace

std::wstring RestartCommandLine(const GUID& identifier)
{
    // A braced GUID is 38 characters, 39 with its terminating null, so it fits in 40.
    wchar_t text[40] = {};
    ::StringFromGUID2(identifier, text, 40);
    return std::wstring(L"/RestartByRestartManager:") + text;
}

HRESULT RegisterForRestart()
{
    GUID identifier{};
    const HRESULT created = ::CoCreateGuid(&identifier);
    // Without an identifier nothing is registered.
    if (FAILED(created))
        return created;
    return Registrar()(RestartCommandLine(identifier), 0);
}

RestartRegistrar ReplaceRestartRegistrar(RestartRegistrar registrar)
{
    RestartRegistrar replaced = std::exchange(Registrar(), registrar ? std::move(registrar) : RegisterWithTheSystem);
    return replaced;
}
