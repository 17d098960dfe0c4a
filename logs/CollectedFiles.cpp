/*
 * Keeps two records of a collection: the latest outcome for each source path, which WhyKept
 * consults, and one row of counts and notes per BeginRow. Copied and NotCopied write to both,
 * Skipped and Cleared only to the rows. Before the first BeginRow, outcomes are still stored but
 * row notes are dropped.
 */
#include "logs/CollectedFiles.h"

#include "logs/PathHelpers.h"

std::wstring CollectedFiles::Key(const std::wstring& path)
{
    return ComparablePath(path);
}

void CollectedFiles::BeginRow(const LogSource& source, bool placeFound)
{
    Row row;
    row.source = source;
    row.placeFound = placeFound;
    rows_.push_back(row);
}

void CollectedFiles::Copied(const std::wstring& source, std::uint64_t lastWriteTime, std::uint64_t size,
                            const std::wstring& renamedTo)
{
    files_[Key(source)] = Outcome{true, lastWriteTime, std::string()};
    if (Row* row = CurrentRow()) {
        ++row->copied;
        row->bytesCopied += size;
        if (!renamedTo.empty())
            row->renamed.emplace_back(source, renamedTo);
    }
}

void CollectedFiles::NotCopied(const std::wstring& source, const std::string& why, const std::string& error)
{
    const std::wstring key = Key(source);
    files_[key] = Outcome{false, 0, why};
    // The map finds exact paths only; this list lets WhyKept test whether a file lies below an
    // uncopied folder.
    notCopiedKeys_.push_back(key);
    if (Row* row = CurrentRow()) {
        if (error.empty())
            row->skipped.emplace_back(source, why);
        else
            row->failed.emplace_back(source, error);
    }
}

void CollectedFiles::Skipped(const std::wstring& path, const std::string& why)
{
    if (Row* row = CurrentRow())
        row->skipped.emplace_back(path, why);
}

void CollectedFiles::Cleared(std::size_t index, std::size_t deleted, std::size_t kept, std::size_t failed)
{
    // The index counts from 0; one past the last row is ignored.
    if (index >= rows_.size())
        return;
    Row& row = rows_[index];
    row.cleared = true;
    row.deleted = deleted;
    row.keptNotCollected = kept;
    row.failedToDelete = failed;
}

std::string CollectedFiles::WhyKept(const std::wstring& path, std::uint64_t lastWriteTime) const
{
    const std::wstring key = Key(path);
    const auto found = files_.find(key);
    if (found != files_.end()) {
        if (!found->second.copied)
            return found->second.why;
        // Any difference in the time, even an earlier one, keeps the file.
        return found->second.lastWriteTime == lastWriteTime ? std::string() : "written since it was collected";
    }
    // Below a folder that could not be copied?
    for (const std::wstring& notCopied : notCopiedKeys_) {
        // The separator test stops an uncopied "logs" from matching "logs2\a.txt", while
        // "logs\a.txt" still matches.
        if (key.size() > notCopied.size() && key[notCopied.size()] == L'\\' &&
            EqualIgnoringCase(std::wstring_view(key).substr(0, notCopied.size()), notCopied))
            return files_.at(notCopied).why;
    }
    // A path with no record is kept by default.
    return "not collected";
}
