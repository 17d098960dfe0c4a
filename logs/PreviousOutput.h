#pragma once
#include "core/NameForms.h"

#include <string>
#include <vector>

// What /overwrite may remove from an output folder: exactly what an earlier run's manifest.json
// lists (its files, and its folders once they are empty), the manifest itself and the tool's own
// logs at the top (toollog_*.log). Names are matched as Windows matches them, without regard to
// case; a name Windows would see as another (a trailing dot or space kept) does not match.

// What a manifest lists, as it names them: relative to the output folder, '/' between the parts,
// the user's name hidden.
struct ListedOutput {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

struct PreviousOutput {
    std::wstring foreign;              // the first entry that is none of the above (full path); empty when none
    std::vector<std::wstring> files;   // what goes: the listed files, the manifest, the tool logs
    std::vector<std::wstring> folders; // the folders that go with them, each after those inside it
};

// True for a tool log's name: "toollog_" + anything + ".log", in any case.
bool IsToolLogName(const std::wstring& name);

// Looks at everything below folder and changes nothing. listed: what the folder's manifest lists,
// or nullptr when it has none (then only tool logs may be there). userName: the name the
// manifest hid. A folder that does not exist holds nothing. Throws FileSystem::Error.
PreviousOutput SurveyPreviousOutput(const std::wstring& folder, const ListedOutput* listed,
                                    const NameForms& userName);

// Removes a survey's files all together or none of them: a file held by another program, or that
// may not be deleted, throws FileSystem::Error naming it, and nothing has changed. Then the
// folders, each once it is empty; one that is not (something appeared in it meanwhile) stays, with
// a warning line in the tool log.
void RemovePreviousOutput(const PreviousOutput& output);
