// The system's answers about sessions, through the session library the program loads when first
// asked: Wine signs its one user in at the console, in the session this process runs in.
#include "core/AccountFacts.h"
#include "core/UserProfile.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(SessionApiTest, TheSystemNamesTheRunningUserAtTheConsoleAndInThisProcesssSession)
{
    ASSERT_EQ(0u, ::GetEnvironmentVariableW(AccountFactsTestVariable, nullptr, 0)) << "the system's own answers";
    const std::unique_ptr<AccountFacts> facts = SystemAccountFacts();
    const std::wstring user = RunningUserSid();
    ASSERT_FALSE(user.empty());

    EXPECT_EQ(std::optional<std::wstring>(user), facts->ConsoleUserSid());
    const std::optional<std::uint32_t> session = facts->SessionOfProcess(::GetCurrentProcessId());
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session, facts->SessionOfUser(user));
    EXPECT_EQ(std::nullopt, facts->SessionOfUser(L"S-1-5-21-7-7-7-1042")) << "nobody of that SID is signed in";
    EXPECT_FALSE(facts->RunsAsSystemAccount());
}
