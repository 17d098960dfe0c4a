/*
 * Checks which user profile a run works on: a /user: value and account facts given as text go
 * through ChooseProfile, and the choice that comes back carries either a profile or the reason
 * there is none. A planted profile plays the second user beside the one running the tests; after
 * SignOut its registry has to be loaded under a private name. The choice owns that loaded hive, so
 * the tests look under HKEY_USERS both while a choice lives and after it is gone.
 */
#include "app/ProfileChoice.h"

#include "core/AccountFacts.h"
#include "core/UserProfile.h"
#include "tests/support/PlantedProfile.h"
#include "tests/support/TestRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct ChoiceCase {
    const char* what;
    // Parts are separated by semicolons: "system" makes the tool run as the system account, and
    // "console=" with nothing after it means nobody is signed in there.
    std::wstring facts; // as the test variable gives them
    std::wstring user;  // the /user: value
    enum { RunningUser, Planted, None } expected;
    // Looked for inside whyNone in None rows only; elsewhere it stays empty, and an empty string
    // would be found in any text.
    std::wstring whyNonePart;
};

TEST(ProfileChoice, FollowsUserAndTheSystemAccountToOneProfileOrSaysWhyNone)
{
    const PlantedProfile planted;
    const std::wstring running = RunningUserSid();
    // With an empty SID, "console=" + running would turn into the facts for an empty console, and
    // that row would test something else.
    ASSERT_FALSE(running.empty());
    // The console's user counts only for the system account or /user:console: the first row names
    // the planted user there and still expects the running one. A SID in /user: goes before both,
    // as the last row shows with the system account and an empty console.
    const ChoiceCase cases[] = {
        {"an ordinary user without /user:", L"console=" + planted.Sid(), L"", ChoiceCase::RunningUser, L""},
        {"the system account acts for the console's user", L"system;console=" + planted.Sid(), L"", ChoiceCase::Planted, L""},
        {"the system account with nobody at the console", L"system;console=", L"", ChoiceCase::None,
         L"No user is signed in at the console, and the tool runs as the system account"},
        {"/user:console with nobody there", L"console=", L"console", ChoiceCase::None,
         L"No user is signed in at the console (/user:console)"},
        {"/user:console names the console's user", L"console=" + planted.Sid(), L"console", ChoiceCase::Planted, L""},
        {"/user:console when that is the user running the tool", L"console=" + running, L"console",
         ChoiceCase::RunningUser, L""},
        {"/user: with the running user's own SID", L"system", running, ChoiceCase::RunningUser, L""},
        {"/user: with a SID no profile has", L"", L"S-1-5-21-7-7-7-999999", ChoiceCase::None,
         L"No profile on this machine has the SID S-1-5-21-7-7-7-999999"},
        {"/user: with the planted SID", L"system;console=", planted.Sid(), ChoiceCase::Planted, L""},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<AccountFacts> facts = AccountFactsFromText(c.facts);
        const ProfileChoice choice = ChooseProfile(c.user, *facts);
        switch (c.expected) {
        case ChoiceCase::RunningUser:
            EXPECT_TRUE(choice.whyNone.empty()) << std::string(choice.whyNone.begin(), choice.whyNone.end());
            EXPECT_TRUE(choice.profile.IsRunningUser());
            EXPECT_EQ(running, choice.profile.sid);
            break;
        case ChoiceCase::Planted:
            EXPECT_TRUE(choice.whyNone.empty());
            EXPECT_EQ(planted.Sid(), choice.profile.sid);
            EXPECT_EQ(planted.Sid(), choice.profile.registry.usersKey) << "signed in: the hive that is loaded";
            // A signed-in user's hive is already loaded under the SID, so the choice must hold
            // nothing that it would unload at its end.
            EXPECT_FALSE(choice.hive);
            EXPECT_EQ(planted.Folder(), choice.profile.profileFolder);
            break;
        case ChoiceCase::None:
            EXPECT_NE(std::wstring::npos, choice.whyNone.find(c.whyNonePart))
                << std::string(choice.whyNone.begin(), choice.whyNone.end());
            break;
        }
    }
}

TEST(ProfileChoice, AnotherUsersFoldersComeFromTheirShellFoldersAgainstTheirProfile)
{
    const PlantedProfile planted(L"kim.lee.CONTOSO");
    // Has to expand against the planted folder; the running process's own USERPROFILE would lead
    // to the wrong user's desktop.
    planted.SetShellFolder(L"Desktop", L"%USERPROFILE%\\OneDrive - Contoso\\Desktop");
    planted.SetShellFolder(L"Local AppData", L"%USERNAME%\\Local"); // this process's variable: not theirs
    // no "AppData" value: the standard subfolder

    const std::unique_ptr<AccountFacts> facts = AccountFactsFromText(L"");
    const ProfileChoice choice = ChooseProfile(planted.Sid(), *facts);
    ASSERT_TRUE(choice.whyNone.empty());
    const UserProfile& profile = choice.profile;
    EXPECT_FALSE(profile.IsRunningUser());
    EXPECT_EQ(planted.Folder() + L"\\OneDrive - Contoso\\Desktop", profile.desktop);
    EXPECT_EQ(planted.Folder() + L"\\AppData\\Roaming", profile.roamingAppData);
    EXPECT_EQ(planted.Folder() + L"\\AppData", profile.AppDataRoot());
    // The value with %USERNAME% is passed over, and the standard subfolder is used as if no value
    // were set; temp below follows from it.
    EXPECT_EQ(planted.Folder() + L"\\AppData\\Local", profile.localAppData);
    EXPECT_EQ(planted.Folder() + L"\\AppData\\Local\\Temp", profile.temp);
    // The system does not know the planted account: the profile folder's name stands for it.
    EXPECT_EQ(std::vector<std::wstring>{L"kim.lee.CONTOSO"}, profile.names.Forms());
    EXPECT_EQ(HKEY_USERS, profile.registry.Root());
    EXPECT_EQ(L"HKEY_USERS\\" + planted.Sid() + L"\\SOFTWARE\\x", profile.registry.FullName(L"SOFTWARE\\x"));
}

TEST(ProfileChoice, ASignedOutUsersHiveIsLoadedPrivatelyAndUnloadedOnEveryPath)
{
    PlantedProfile planted;
    // Set before SignOut, so that the value is in the saved registry; Desktop can then show that
    // the folders are read from the loaded hive.
    planted.SetShellFolder(L"Desktop", L"%USERPROFILE%\\Elsewhere");
    planted.SignOut();
    const std::wstring privateName = PrivateHiveName(planted.Sid());
    const std::unique_ptr<AccountFacts> facts = AccountFactsFromText(L"");
    {
        // The inner block ends the choice, and with it the loaded hive, before the checks that
        // follow.
        const ProfileChoice choice = ChooseProfile(planted.Sid(), *facts);
        ASSERT_TRUE(choice.whyNone.empty()) << std::string(choice.whyNone.begin(), choice.whyNone.end());
        ASSERT_TRUE(choice.hive);
        EXPECT_EQ(privateName, choice.profile.registry.usersKey);
        EXPECT_EQ(L"1", ReadRegString(HKEY_USERS, 0, privateName + L"\\Software\\KelvoTest", L"planted"))
            << "the saved registry is what is loaded";
        EXPECT_EQ(planted.Folder() + L"\\Elsewhere", choice.profile.desktop) << "read from the loaded hive";
    }
    EXPECT_FALSE(RegKeyExists(HKEY_USERS, 0, privateName)) << "unloaded at the end";
    EXPECT_FALSE(RegKeyExists(HKEY_USERS, 0, planted.Sid())) << "and never loaded under the user's own SID";

    // A failure midway, after the load: the owner still unloads.
    try {
        const ProfileChoice choice = ChooseProfile(planted.Sid(), *facts);
        ASSERT_TRUE(choice.hive);
        // Without this check the last one could pass with no hive ever loaded. The throw then
        // destroys the choice during unwinding, before the handler is entered.
        ASSERT_TRUE(RegKeyExists(HKEY_USERS, 0, privateName));
        throw std::runtime_error("the run fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(RegKeyExists(HKEY_USERS, 0, privateName)) << "unloaded after the failure";
}

TEST(ProfileChoice, AHiveThatCannotBeLoadedIsSaidAndNothingStaysLoaded)
{
    PlantedProfile planted;
    planted.SignOut();
    // Replaces the hive file once the user is signed out: the profile is still found, but loading
    // its registry fails, which is a different reason from an unknown SID.
    WriteTestFile(planted.Folder() + L"\\NTUSER.DAT", "not a hive");
    const std::unique_ptr<AccountFacts> facts = AccountFactsFromText(L"");
    const ProfileChoice choice = ChooseProfile(planted.Sid(), *facts);
    EXPECT_NE(std::wstring::npos, choice.whyNone.find(L"cannot be loaded"));
    EXPECT_FALSE(choice.hive);
    EXPECT_FALSE(RegKeyExists(HKEY_USERS, 0, PrivateHiveName(planted.Sid())));
}

} // namespace
