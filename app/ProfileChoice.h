#pragma once
#include "core/AccountFacts.h"
#include "core/LoadedUserHive.h"
#include "core/UserProfile.h"

#include <memory>
#include <string>

// Whose run a command is: the user running the tool, or the one /user: names (console: the user
// signed in at the console; else a SID). Run as the system account without /user:, the tool acts
// for the console's user. A user whose registry is not loaded (not signed in) gets their hive
// loaded for the time the choice lives.
struct ProfileChoice {
    UserProfile profile;
    std::unique_ptr<LoadedUserHive> hive; // when the user's hive had to be loaded
    std::wstring whyNone;                 // not empty: no profile, one line that says why
};

// user: the /user: value ("console" in any case, or a SID), empty when none was given. Changes
// nothing but loading a hive.
ProfileChoice ChooseProfile(const std::wstring& user, AccountFacts& facts);

// The private name a user's hive is loaded under in HKEY_USERS.
std::wstring PrivateHiveName(const std::wstring& sid);
