/*
 * Answers questions about accounts and sessions from one of two sources behind the AccountFacts
 * interface. SystemAccountFacts chooses between them: text in the test variable yields a
 * GivenFacts filled by AccountFactsFromText, and otherwise a SystemFacts asks Windows anew on each
 * call. SystemFacts turns a session into its user's SID through SidOfSessionUser, and finds a
 * user's session by comparing such SIDs.
 */
#include "core/AccountFacts.h"

#include "core/SessionApi.h"
#include "core/UniqueHandle.h"
#include "core/UserProfile.h"

#include <sddl.h>

#include <sstream>
#include <vector>

namespace {

// The SID of the user of a session, through the session's user token (the system account may ask
// for it) or else through the session's user and domain names.
std::wstring SidOfSessionUser(DWORD session)
{
    HANDLE token = nullptr;
    // An ordinary process is normally refused the token, so a failure here is no error: it leads
    // on to the lookup by name.
    if (SessionApi::QueryUserToken(session, &token) && token != nullptr) {
        const UniqueKernelHandle owned(token);
        const std::wstring sid = SidOfToken(token);
        if (!sid.empty())
            return sid;
    }
    const auto sessionText = [session](WTS_INFO_CLASS what) {
        LPWSTR text = nullptr;
        DWORD bytes = 0;
        if (!SessionApi::QuerySessionInformation(WTS_CURRENT_SERVER_HANDLE, session, what, &text, &bytes) ||
            text == nullptr)
            return std::wstring();
        // Copied first, because the buffer belongs to the session API and is gone after
        // FreeMemory.
        std::wstring value = text;
        SessionApi::FreeMemory(text);
        return value;
    };
    const std::wstring user = sessionText(WTSUserName);
    if (user.empty())
        return std::wstring();
    const std::wstring domain = sessionText(WTSDomainName);
    // Domain OFFICE and user tester are looked up as OFFICE\tester; the bare name serves only when
    // no domain is known.
    const std::wstring account = domain.empty() ? user : domain + L"\\" + user;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidBytes = sizeof sid;
    wchar_t foundDomain[256];
    DWORD domainLength = 256;
    SID_NAME_USE use{};
    if (!LookupAccountNameW(nullptr, account.c_str(), sid, &sidBytes, foundDomain, &domainLength, &use))
        return std::wstring();
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return std::wstring();
    const UniqueLocalMemory<wchar_t> owned(text);
    // The returned string is built from text before owned frees the buffer.
    return text;
}

class SystemFacts : public AccountFacts {
public:
    // S-1-5-18 is the well-known SID of the LocalSystem account.
    bool RunsAsSystemAccount() override { return RunningUserSid() == L"S-1-5-18"; }

    std::optional<std::wstring> ConsoleUserSid() override
    {
        const DWORD session = WTSGetActiveConsoleSessionId();
        // This value means that no session is attached to the console at the moment.
        if (session == 0xFFFFFFFF)
            return std::nullopt;
        const std::wstring sid = SidOfSessionUser(session);
        if (sid.empty())
            return std::nullopt;
        return sid;
    }

    std::optional<std::uint32_t> SessionOfProcess(std::uint32_t processId) override
    {
        DWORD session = 0;
        if (!ProcessIdToSessionId(processId, &session))
            return std::nullopt;
        return session;
    }

    std::optional<std::uint32_t> SessionOfUser(const std::wstring& sid) override
    {
        const DWORD console = WTSGetActiveConsoleSessionId();
        if (console != 0xFFFFFFFF && SidOfSessionUser(console) == sid)
            return console;
        WTS_SESSION_INFOW* sessions = nullptr;
        DWORD count = 0;
        if (!SessionApi::EnumerateSessions(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count))
            return std::nullopt;
        std::optional<std::uint32_t> found;
        // Stops at the first match. A disconnected session is passed over here, even when it
        // belongs to the user.
        for (DWORD i = 0; i < count && !found; ++i)
            if (sessions[i].State == WTSActive && SidOfSessionUser(sessions[i].SessionId) == sid)
                found = sessions[i].SessionId;
        SessionApi::FreeMemory(sessions);
        return found;
    }
};

// Fixed answers, the same for every process ID and SID asked about.
class GivenFacts : public AccountFacts {
public:
    bool systemAccount = false;
    std::optional<std::wstring> console;
    std::optional<std::uint32_t> session;
    std::optional<std::uint32_t> userSession;

    bool RunsAsSystemAccount() override { return systemAccount; }
    std::optional<std::wstring> ConsoleUserSid() override { return console; }
    std::optional<std::uint32_t> SessionOfProcess(std::uint32_t) override { return session; }
    // With session=1 alone, users and processes are in session 1; adding user-session=2 moves the
    // users to 2 and leaves the processes in 1.
    std::optional<std::uint32_t> SessionOfUser(const std::wstring&) override { return userSession ? userSession : session; }
};

} // namespace

std::unique_ptr<AccountFacts> AccountFactsFromText(const std::wstring& text)
{
    auto facts = std::make_unique<GivenFacts>();
    // Without a console part the running user counts as signed in at the console; an empty
    // console= turns this into nobody.
    facts->console = RunningUserSid();
    std::wistringstream parts(text);
    for (std::wstring part; std::getline(parts, part, L';');) {
        const std::size_t equals = part.find(L'=');
        // In a part without an equals sign, such as system, equals is npos and the whole part
        // becomes the name.
        const std::wstring name = part.substr(0, equals);
        const std::wstring value = equals == std::wstring::npos ? std::wstring() : part.substr(equals + 1);
        if (name == L"system")
            facts->systemAccount = true;
        else if (name == L"console")
            facts->console = value.empty() ? std::nullopt : std::optional<std::wstring>(value);
        else if ((name == L"session" || name == L"user-session") && !value.empty())
            (name == L"session" ? facts->session : facts->userSession) =
                static_cast<std::uint32_t>(std::wcstoul(value.c_str(), nullptr, 10));
    }
    return facts;
}

std::unique_ptr<AccountFacts> SystemAccountFacts()
{
    wchar_t given[1024];
    const DWORD length = GetEnvironmentVariableW(AccountFactsTestVariable, given, 1024);
    // A value that does not fit gives the size it needs, which is above 1023, and leaves no usable
    // text in the buffer. That case and an unset or empty variable (0) both go on to the system's
    // answers.
    if (length > 0 && length < 1024)
        return AccountFactsFromText(std::wstring(given, length));
    return std::make_unique<SystemFacts>();
}
