/*
 * Narrows a list of process ids to those in one reference session, and hands the list back whole
 * when no reference session can be found.
 */
#include "app/EditorCheck.h"

#include <windows.h>

std::vector<std::uint32_t> EditorsOfRunSession(const std::vector<std::uint32_t>& editors, AccountFacts& facts,
                                               const UserProfile& profile)
{
    if (editors.empty())
        return editors;
    std::optional<std::uint32_t> session;
    if (!profile.IsRunningUser())
        session = facts.SessionOfUser(profile.sid);
    if (!session)
        session = facts.SessionOfProcess(GetCurrentProcessId());
    if (!session)
        return editors;
    std::vector<std::uint32_t> counted;
    for (const std::uint32_t id : editors) {
        const std::optional<std::uint32_t> editorSession = facts.SessionOfProcess(id);
        // With session 1 wanted, ids 10, 11 and 12 in sessions 1, 2 and unknown give 10 and 12.
        if (!editorSession || *editorSession == *session)
            counted.push_back(id);
    }
    return counted;
}
