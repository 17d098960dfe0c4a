// What a run waits for on a shared machine: the editors of its own user's session, and another
// session's run working on what the machine shares.
#include "app/EditorCheck.h"
#include "app/MachineWideMark.h"

#include "core/UserProfile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <thread>

namespace {

// Sessions as a shared machine has them: each process's, and the one the other user is signed in to.
class SessionFacts : public AccountFacts {
public:
    std::map<std::uint32_t, std::uint32_t> processSessions;
    std::optional<std::uint32_t> userSession;

    bool RunsAsSystemAccount() override { return false; }
    std::optional<std::wstring> ConsoleUserSid() override { return std::nullopt; }
    std::optional<std::uint32_t> SessionOfProcess(std::uint32_t id) override
    {
        const auto found = processSessions.find(id);
        return found == processSessions.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
    }
    std::optional<std::uint32_t> SessionOfUser(const std::wstring&) override { return userSession; }
};

TEST(EditorCheck, CountsTheEditorsOfTheRunsUsersSessionAndThoseItCannotPlace)
{
    const UserProfile runningUser = RunningUserProfile();
    const UserProfile otherUser = OtherUserProfile(L"S-1-5-21-7-7-7-1042", L"C:\\users\\kimlee", L"S-1-5-21-7-7-7-1042");
    // Editors 100 and 101 in session 1, 200 in session 2, 300 in a session the system does not tell.
    const std::vector<std::uint32_t> editors = {100, 200, 300, 101};
    struct Case {
        const char* what;
        const UserProfile& profile;
        std::optional<std::uint32_t> ownSession;
        std::optional<std::uint32_t> userSession;
        std::vector<std::uint32_t> counted;
    };
    const Case cases[] = {
        {"the run's own user: its own session", runningUser, 1, 2, {100, 300, 101}},
        {"another user signed in to session 2", otherUser, 1, 2, {200, 300}},
        {"another user not signed in: the run's own session", otherUser, 2, std::nullopt, {200, 300}},
        {"no session known: every editor", otherUser, std::nullopt, std::nullopt, editors},
        {"a user's session without editors", otherUser, 1, 3, {300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionFacts facts;
        facts.processSessions = {{100, 1}, {101, 1}, {200, 2}};
        if (c.ownSession)
            facts.processSessions[GetCurrentProcessId()] = *c.ownSession;
        facts.userSession = c.userSession;
        EXPECT_EQ(c.counted, EditorsOfRunSession(editors, facts, c.profile));
    }
}

TEST(MachineWideMark, IsWaitedForThenRefusedAndTakenOverWhenItsHolderEndsOrDies)
{
    const std::wstring name = L"Global\\KelvoTestMark_" + std::to_wstring(GetCurrentProcessId());
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(taken && release);
    std::thread holder([&] {
        MachineWideMark mark;
        EXPECT_TRUE(mark.Claim(name.c_str(), 0));
        EXPECT_TRUE(mark.Held());
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
    });
    WaitForSingleObject(taken, INFINITE);
    {
        MachineWideMark second;
        EXPECT_FALSE(second.Claim(name.c_str(), 200)) << "held by another run";
        EXPECT_FALSE(second.Held());
        SetEvent(release);
        EXPECT_TRUE(second.Claim(name.c_str(), 10000)) << "given back while waiting";
    }
    holder.join();

    // A run that died holding it: its thread ends without giving it back.
    HANDLE abandoned = nullptr;
    std::thread([&] { abandoned = CreateMutexW(nullptr, TRUE, name.c_str()); }).join();
    ASSERT_TRUE(abandoned);
    MachineWideMark third;
    EXPECT_TRUE(third.Claim(name.c_str(), 0)) << "a mark left by a run that died is taken over";
    CloseHandle(abandoned);
    CloseHandle(taken);
    CloseHandle(release);
}

} // namespace
