/*
 * Forwards session calls to wtsapi32.dll through pointers looked up at run time. Each call goes
 * through the one SessionLibrary, whose construction loads the module and fills the pointers. A
 * null pointer stands for a missing library as well as a missing function, so callers test nothing
 * else.
 */
#include "core/SessionApi.h"

#include "core/UniqueHandle.h"

namespace {

using UniqueModule = UniqueHandle<HMODULE, &::FreeLibrary>;

// The loaded library and its functions; one per process, made on first use (thread-safe).
class SessionLibrary {
public:
    static const SessionLibrary& Instance()
    {
        static const SessionLibrary library;
        return library;
    }

    // decltype takes the signatures from the system header without calling or linking to the
    // functions.
    decltype(&::WTSQueryUserToken) queryUserToken = nullptr;
    decltype(&::WTSQuerySessionInformationW) querySessionInformation = nullptr;
    decltype(&::WTSEnumerateSessionsW) enumerateSessions = nullptr;
    decltype(&::WTSFreeMemory) freeMemory = nullptr;

private:
    // The search is limited to System32, so a DLL of the same name beside the program is not
    // picked up.
    SessionLibrary() : module_(::LoadLibraryExW(L"wtsapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
    {
        if (!module_)
            return;
        Find(queryUserToken, "WTSQueryUserToken");
        Find(querySessionInformation, "WTSQuerySessionInformationW");
        Find(enumerateSessions, "WTSEnumerateSessionsW");
        Find(freeMemory, "WTSFreeMemory");
    }

    template <typename Function>
    void Find(Function& function, const char* name)
    {
        // A name that is not found gives null and leaves the other pointers usable.
        function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module_.get(), name)));
    }

    // Must stay loaded as long as the pointers above are in use.
    UniqueModule module_;
};

BOOL Missing()
{
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}

} // namespace

namespace SessionApi {

BOOL QueryUserToken(ULONG session, HANDLE* token)
{
    const auto function = SessionLibrary::Instance().queryUserToken;
    return function ? function(session, token) : Missing();
}

BOOL QuerySessionInformation(HANDLE server, DWORD session, WTS_INFO_CLASS what, LPWSTR* text, DWORD* bytes)
{
    const auto function = SessionLibrary::Instance().querySessionInformation;
    return function ? function(server, session, what, text, bytes) : Missing();
}

BOOL EnumerateSessions(HANDLE server, DWORD reserved, DWORD version, WTS_SESSION_INFOW** sessions, DWORD* count)
{
    const auto function = SessionLibrary::Instance().enumerateSessions;
    return function ? function(server, reserved, version, sessions, count) : Missing();
}

void FreeMemory(void* memory)
{
    // Without the function this does nothing and leaves the last error alone.
    if (const auto function = SessionLibrary::Instance().freeMemory)
        function(memory);
}

} // namespace SessionApi
