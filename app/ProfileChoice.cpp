/*
 * Decides whose profile and registry a run works on, and loads that user's hive when it is not
 * already in HKEY_USERS. The request is first reduced to one SID: the running user's, the console
 * user's or the one given. The running user needs no hive; for another, the profile folder is
 * looked up before the registry is touched. Each failure returns early with whyNone set and
 * profile left at its default, so callers test whyNone first.
 */
#include "app/ProfileChoice.h"

#include "core/SystemErrorText.h"
#include "core/UniqueHandle.h"

#include <cwctype>

namespace {

bool IsConsole(const std::wstring& user)
{
    std::wstring lower = user;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    return lower == L"console";
}

std::wstring WithoutLineEnd(std::wstring text)
{
    // System messages tend to end in a full stop and a line break: "Access is denied.\r\n" becomes
    // "Access is denied", so the sentence around it supplies the only stop.
    while (!text.empty() && (std::iswspace(text.back()) || text.back() == L'.'))
        text.pop_back();
    return text.empty() ? L"unknown error" : text;
}

bool UsersKeyLoaded(const std::wstring& name)
{
    // The open only answers the question; the key is closed again on return. A key that exists but
    // cannot be read counts as not loaded.
    UniqueKey key;
    return RegOpenKeyExW(HKEY_USERS, name.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

} // namespace

std::wstring PrivateHiveName(const std::wstring& sid)
{
    return L"KelvoInfoCollectTool_" + sid;
}

ProfileChoice ChooseProfile(const std::wstring& user, AccountFacts& facts)
{
    ProfileChoice choice;
    std::wstring sid = user;
    if (user.empty() && !facts.RunsAsSystemAccount()) {
        choice.profile = RunningUserProfile();
        return choice;
    }
    if (user.empty() || IsConsole(user)) {
        const std::optional<std::wstring> console = facts.ConsoleUserSid();
        if (!console) {
            choice.whyNone = user.empty()
                                 ? L"No user is signed in at the console, and the tool runs as the system account: "
                                   L"name the user with /user:<SID>. Nothing was changed."
                                 : L"No user is signed in at the console (/user:console). Nothing was changed.";
            return choice;
        }
        sid = *console;
    }
    // Reached with a given SID as well as the console user's, so naming oneself takes the same
    // path as giving no /user:.
    if (sid == RunningUserSid()) {
        choice.profile = RunningUserProfile();
        return choice;
    }
    const std::optional<std::wstring> folder = ProfileFolderOfSid(sid);
    if (!folder) {
        choice.whyNone = L"No profile on this machine has the SID " + sid + L" (/user:). Nothing was changed.";
        return choice;
    }
    std::wstring usersKey = sid;
    if (!UsersKeyLoaded(sid)) {
        // Not signed in: their registry is their profile's NTUSER.DAT, loaded for this run.
        usersKey = PrivateHiveName(sid);
        try {
            choice.hive = std::make_unique<LoadedUserHive>(*folder + L"\\NTUSER.DAT", usersKey);
        } catch (const HiveLoadError& error) {
            choice.whyNone = L"The registry of the profile " + sid + L" (" + *folder + L"\\NTUSER.DAT) cannot be loaded: " +
                             WithoutLineEnd(SystemErrorText(error.systemError)) + L". Nothing was changed.";
            return choice;
        }
    }
    // usersKey is the SID itself or the private name of the hive just loaded. In the second case
    // the profile's registry is there only while choice.hive lives.
    choice.profile = OtherUserProfile(sid, *folder, usersKey);
    return choice;
}
