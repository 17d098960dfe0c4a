#include "app/RestartRegistration.h"

#include <objbase.h>

std::wstring RestartCommandLine(const GUID& identifier)
{
    wchar_t text[40] = {};
    ::StringFromGUID2(identifier, text, 40);
    return std::wstring(L"/RestartByRestartManager:") + text;
}

HRESULT RegisterForRestart()
{
    GUID identifier{};
    const HRESULT created = ::CoCreateGuid(&identifier);
    if (FAILED(created))
        return created;
    return ::RegisterApplicationRestart(RestartCommandLine(identifier).c_str(), 0);
}
