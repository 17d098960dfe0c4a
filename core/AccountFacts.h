#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What only the system can say about accounts and sessions: whether this process runs as the
// system account, who is signed in at the console, and which session a process is in. Every
// question of that kind goes through here, so that tests can give the answers a machine without
// those accounts and sessions cannot (Wine runs everything as one ordinary user).
class AccountFacts {
public:
    virtual ~AccountFacts() = default;
    virtual bool RunsAsSystemAccount() = 0;
    // The SID of the user signed in at the console; nothing when nobody is.
    virtual std::optional<std::wstring> ConsoleUserSid() = 0;
    // The session a process runs in; nothing when the system does not say (the process is gone).
    virtual std::optional<std::uint32_t> SessionOfProcess(std::uint32_t processId) = 0;
    // The session the user with this SID is signed in to (the console's first); nothing when none.
    virtual std::optional<std::uint32_t> SessionOfUser(const std::wstring& sid) = 0;
};

// The environment variable through which a test gives the answers to a tool it starts, e.g.
// "system;console=S-1-5-21-7-7-7-1042;session=1" or "system;console=" (nobody at the console).
inline constexpr wchar_t AccountFactsTestVariable[] = L"KELVO_TEST_ACCOUNT_FACTS";

// Answers given as text in the form of AccountFactsTestVariable: "system" (else an ordinary user),
// "console=SID" (empty: nobody), "session=N" (the session of every process and user),
// "user-session=N" (the session of every user, when it differs from the processes').
std::unique_ptr<AccountFacts> AccountFactsFromText(const std::wstring& text);

// The system's answers, or, when AccountFactsTestVariable is set, the answers it gives.
std::unique_ptr<AccountFacts> SystemAccountFacts();
