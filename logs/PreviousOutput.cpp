/*
 * Decides what an earlier run left in an output folder, then deletes it as a separate step. The
 * survey walks the tree depth first, turns each path into its manifest name and looks that up in
 * caseless sets built from the manifest's lists. One foreign entry ends the walk at every level
 * and empties both result lists, so a caller gets either a complete removal list or the obstacle.
 * Removal takes the files first, since a folder can go only once it is empty.
 */
#include "logs/PreviousOutput.h"

#include "core/AllOrNothingRemoval.h"
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "logs/OutputLayout.h"
#include "logs/PathHelpers.h"

#include <windows.h>

#include <set>

namespace {

using NameSet = std::set<std::wstring, IgnoringCaseLess>;

NameSet NamesOf(const std::vector<std::string>& names)
{
    NameSet set;
    for (const std::string& name : names)
        set.insert(Utf8ToWide(name));
    return set;
}

class Survey {
public:
    Survey(const std::wstring& root, const ListedOutput* listed, const NameForms& userName)
        : root_(root), listed_(listed), userName_(userName)
    {
        // Without a manifest both sets stay empty, so every lookup fails and only tool logs at the
        // top are accepted.
        if (listed_) {
            files_ = NamesOf(listed_->files);
            folders_ = NamesOf(listed_->folders);
        }
    }

    // Walks folder; true when it holds a listed file (at any depth). Stops at the first foreign entry.
    bool Walk(const std::wstring& folder, bool top);

    PreviousOutput result;

private:
    std::wstring NameOf(const std::wstring& path) const { return Utf8ToWide(RelativeOutputName(root_, path, userName_)); }
    bool IsOwnTopFile(const FileSystem::Entry& entry) const
    {
        // The manifest counts as the tool's own only when its list was given; otherwise a
        // manifest.json at the top is foreign.
        return IsToolLogName(entry.name) ||
               (listed_ && EqualIgnoringCase(entry.name, ManifestName));
    }

    const std::wstring& root_;
    const ListedOutput* listed_;
    const NameForms& userName_;
    NameSet files_;
    NameSet folders_;
};

bool Survey::Walk(const std::wstring& folder, bool top)
{
    bool holdsListed = false;
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        // The tool makes no links, and no name that Windows would trim (a trailing dot or space):
        // such a name is another file than the one it looks like.
        if (entry.isLink() || entry.name.back() == L'.' || entry.name.back() == L' ') {
            result.foreign = entry.path;
            return holdsListed;
        }
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            const bool inside = Walk(entry.path, false);
            // A foreign entry found deeper down must end this level too, or the loop would go on
            // and could overwrite it with a later one.
            if (!result.foreign.empty())
                return holdsListed;
            // A folder is accepted if a listed file lies somewhere below it, even when the folder
            // itself is not listed.
            if (!inside && folders_.count(NameOf(entry.path)) == 0) {
                result.foreign = entry.path; // an empty folder the manifest does not know
                return holdsListed;
            }
            // Added only after the walk inside it has returned, so a\b comes before a and removal
            // in list order finds the inner folder gone first.
            result.folders.push_back(entry.path);
            holdsListed = holdsListed || inside;
        } else if (top && IsOwnTopFile(entry)) {
            result.files.push_back(entry.path);
        } else if (files_.count(NameOf(entry.path)) != 0) {
            result.files.push_back(entry.path);
            holdsListed = true;
        } else {
            result.foreign = entry.path;
            return holdsListed;
        }
    }
    return holdsListed;
}

} // namespace

bool IsToolLogName(const std::wstring& name)
{
    constexpr std::wstring_view prefix = L"toollog_";
    constexpr std::wstring_view suffix = L".log";
    const std::wstring_view text = name;
    // The length test comes first so that the substr calls stay in range and prefix and suffix
    // cannot share characters: toollog_.log, with 12, is the shortest name accepted.
    return text.size() >= prefix.size() + suffix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix) &&
           EqualIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

PreviousOutput SurveyPreviousOutput(const std::wstring& folder, const ListedOutput* listed,
                                    const NameForms& userName)
{
    if (!FileSystem::IsDirectory(folder))
        return PreviousOutput();
    Survey survey(folder, listed, userName);
    survey.Walk(folder, true);
    // The walk may have gathered entries before it met the foreign one; a partial list must not
    // reach the removal.
    if (!survey.result.foreign.empty()) {
        survey.result.files.clear();
        survey.result.folders.clear();
    }
    return survey.result;
}

void RemovePreviousOutput(const PreviousOutput& output)
{
    FileSystem::AllOrNothingRemoval removal;
    for (const std::wstring& file : output.files)
        removal.Hold(file);
    removal.RemoveAll();
    for (const std::wstring& folder : output.folders) {
        // By now the files are gone, so a folder that fails is only logged and the loop goes on to
        // the rest.
        try {
            FileSystem::RemoveEmptyFolder(folder);
        } catch (const FileSystem::Error& error) {
            LogLine(LogLevel::Warning) << "delete folder err: " << error.what();
        }
    }
}
