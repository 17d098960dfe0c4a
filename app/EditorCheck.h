#pragma once
#include "core/AccountFacts.h"
#include "core/UserProfile.h"

#include <cstdint>
#include <vector>

// Of the editor's running processes (editors: their ids), those that keep a run for profile from
// switching: the ones in the session of the user the run is for, or in the run's own session when
// the run is that user's own or their session is unknown. Another user's editor in another
// session uses its own registry switches; waiting for it would block a shared machine.
//
// An editor whose session the system does not tell (one that cannot be opened: elevated, or of
// another account) counts, and so does every editor when the session to look at is unknown: a
// run must not switch under an editor it cannot place.
std::vector<std::uint32_t> EditorsOfRunSession(const std::vector<std::uint32_t>& editors, AccountFacts& facts,
                                               const UserProfile& profile);
