#pragma once
#include "logs/LogSource.h"
#include "logs/PathHelpers.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What a collection did with each source file it took: copied (as the file was then) or not, and
// why; and, row by row of the log source table, what it found, copied, skipped and failed, and
// what the clean-up after it deleted and kept. The clean-up asks it before deleting anything, so
// that a log is never deleted that is not in the output folder as it is now.
class CollectedFiles {
public:
    // A path and why it was passed over (or the error that stopped it).
    using PathNote = std::pair<std::wstring, std::string>;
    struct Row {
        LogSource source;
        bool placeFound = false;
        std::size_t copied = 0;
        std::uint64_t bytesCopied = 0;
        std::vector<PathNote> skipped; // passed over on purpose: held, a link back up, ...
        std::vector<PathNote> failed;  // could not be copied: the system's error text
        // Copied under a name of its own, because another file had taken its place in the output:
        // the source and where its copy is.
        std::vector<std::pair<std::wstring, std::wstring>> renamed;
        // The clean-up after the collection, when it ran.
        bool cleared = false;
        std::size_t deleted = 0;
        std::size_t keptNotCollected = 0;
        std::size_t failedToDelete = 0;
    };

    // The rows come in table order; what follows belongs to the last one begun.
    void BeginRow(const LogSource& source, bool placeFound);
    // source was copied as it was (lastWriteTime, size); renamedTo: where, when the copy did not
    // get the place its name gives (empty otherwise).
    void Copied(const std::wstring& source, std::uint64_t lastWriteTime, std::uint64_t size,
                const std::wstring& renamedTo = std::wstring());
    // source (a file, or a folder with everything below it) was not copied: why, a short reason;
    // error, the system's text when it failed (empty when it was passed over on purpose).
    void NotCopied(const std::wstring& source, const std::string& why, const std::string& error = std::string());
    // Passed over on purpose without holding anything back from the clean-up (a link).
    void Skipped(const std::wstring& path, const std::string& why);

    // Why path, a file the collection takes, must stay; empty when its copy is in the output and
    // it has not been written since.
    std::string WhyKept(const std::wstring& path, std::uint64_t lastWriteTime) const;

    // The clean-up of row `index` (table order): files deleted, kept, not deleted.
    void Cleared(std::size_t index, std::size_t deleted, std::size_t kept, std::size_t failed);

    const std::vector<Row>& Rows() const { return rows_; }

private:
    struct Outcome {
        bool copied = false;
        std::uint64_t lastWriteTime = 0;
        std::string why;
    };
    // Paths in one spelling ("\\?\" form, compared ignoring case), so that the clean-up's spelling
    // of a path finds the collection's.
    static std::wstring Key(const std::wstring& path);
    Row* CurrentRow() { return rows_.empty() ? nullptr : &rows_.back(); }

    std::map<std::wstring, Outcome, IgnoringCaseLess> files_;
    std::vector<std::wstring> notCopiedKeys_;
    std::vector<Row> rows_;
};
