#include "masking/LeakCheck.h"

#include "core/FileSystem.h"
#include "core/Worker.h"
#include "masking/rules/NameOccurrences.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// Files are read a piece at a time: the memory used does not grow with their size.
constexpr std::size_t PieceBytes = 1024 * 1024;

std::u16string Utf16(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

// The name in the ANSI code page, one byte a character; empty when the code page cannot write it.
std::string InAnsiCodePage(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    std::string bytes(text.size() * 2, '\0');
    BOOL usedDefault = FALSE;
    const int written = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                              bytes.data(), static_cast<int>(bytes.size()), nullptr, &usedDefault);
    if (written != static_cast<int>(text.size()) || usedDefault)
        return std::string();
    bytes.resize(static_cast<std::size_t>(written));
    return bytes;
}

// The forms the check looks for: those long enough to mean something, without a form that holds
// another (every place of the longer one is a place of the shorter, and would count twice).
std::vector<std::wstring> CheckedForms(const NameForms& names)
{
    std::vector<std::wstring> longEnough;
    for (const std::wstring& form : names.Forms())
        if (form.size() >= ShortestCheckedName)
            longEnough.push_back(form);
    std::vector<std::wstring> checked;
    for (const std::wstring& form : longEnough) {
        const std::wstring upper = InCase(form, true);
        bool holdsAnother = false;
        for (const std::wstring& other : longEnough)
            holdsAnother = holdsAnother || (other.size() < form.size() && upper.find(InCase(other, true)) != upper.npos);
        if (!holdsAnother)
            checked.push_back(form);
    }
    return checked;
}

// Reads files for the check, a piece at a time into a buffer of its own.
class ContentCounter {
public:
    explicit ContentCounter(const NameOccurrences& counter) : counter_(counter), piece_(new char[PieceBytes]) {}

    std::uint64_t InFile(const std::wstring& path)
    {
        const UniqueFile file = FileSystem::OpenForReading(path);
        // A short read is the end: asking again only to hear so costs as much as a small file's
        // whole read.
        for (std::size_t read = PieceBytes; read == PieceBytes;) {
            read = FileSystem::ReadSome(file, piece_.get(), PieceBytes, path);
            counter_.Write(piece_.get(), read);
        }
        return counter_.Finish();
    }

private:
    NameOccurrences counter_;
    std::unique_ptr<char[]> piece_;
};

// The walk lists the folder and looks at the names; the files' bytes are then read by a few
// workers side by side, so that reading one file and searching another overlap.
class FolderLeakCheck {
public:
    FolderLeakCheck(const NameForms& userName, const MaskedContents* masked)
        : masked_(masked), names_(NameCounterFor(userName))
    {
    }

    void Walk(const std::wstring& folder, const std::wstring& skipName)
    {
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
            if (entry.isLink() || (!skipName.empty() && entry.name == skipName))
                continue;
            LeakFinding finding;
            finding.path = entry.path;
            finding.folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            names_.Write(reinterpret_cast<const char*>(entry.name.data()), entry.name.size() * sizeof(wchar_t));
            finding.inName = names_.Finish();
            if (finding.folder)
                Walk(entry.path, std::wstring());
            else if (const WrittenContent* written = CountedByMasking(entry))
                finding.inContent = written->nameOccurrences;
            else
                files_.push_back(entries_.size());
            entries_.push_back(finding); // a folder after what it holds
        }
    }

    void ReadFiles()
    {
        const std::size_t workers = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()),
                                                           MostReaders, files_.size()});
        std::deque<Worker> readers;
        try {
            for (std::size_t i = 0; i < workers; ++i)
                readers.emplace_back([this] { ReadNextFiles(); });
        } catch (const std::system_error&) {
            // No more threads to be had: those started read everything, or this one does.
            if (readers.empty())
                ReadNextFiles();
        }
        for (Worker& reader : readers)
            reader.Join(); // the first failure is thrown; the other readers stop at their next file
    }

    void Report(LeakCheckResult& result) const
    {
        result.filesRead = files_.size();
        result.filesCountedByMasking = countedByMasking_;
        for (const LeakFinding& finding : entries_) {
            if (finding.inName + finding.inContent == 0)
                continue;
            result.total += finding.inName + finding.inContent;
            result.findings.push_back(finding);
        }
    }

private:
    // Enough to keep the disk and the search busy at once; more only compete for the cache.
    static constexpr std::size_t MostReaders = 4;

    const WrittenContent* CountedByMasking(const FileSystem::Entry& entry)
    {
        if (!masked_)
            return nullptr;
        const auto found = masked_->files.find(entry.path);
        if (found == masked_->files.end() || found->second.bytes != entry.size ||
            entry.lastWriteTime > masked_->endedBy)
            return nullptr;
        ++countedByMasking_;
        return &found->second;
    }

    void ReadNextFiles()
    {
        ContentCounter counter(names_); // a counter of its own, from the walk's (done by now)
        try {
            for (std::size_t i = next_++; i < files_.size() && !failed_; i = next_++) {
                LeakFinding& finding = entries_[files_[i]];
                finding.inContent = counter.InFile(finding.path);
            }
        } catch (...) {
            failed_ = true;
            throw;
        }
    }

    const MaskedContents* masked_;
    NameOccurrences names_;
    std::uint64_t countedByMasking_ = 0;
    std::vector<LeakFinding> entries_; // every file and folder, in the order they are reported
    std::vector<std::size_t> files_;   // the files among them, to read
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
};

} // namespace

NameOccurrences NameCounterFor(const NameForms& names)
{
    std::vector<NameSpelling> spellings;
    for (const std::wstring& form : CheckedForms(names)) {
        const std::wstring lower = InCase(form, false);
        const std::wstring upper = InCase(form, true);
        spellings.push_back({Utf16(lower), Utf16(upper), InAnsiCodePage(lower), InAnsiCodePage(upper)});
    }
    return NameOccurrences(spellings);
}

std::uint64_t CountUserName(const std::string& bytes, const NameForms& userName)
{
    NameOccurrences counter = NameCounterFor(userName);
    counter.Write(bytes.data(), bytes.size());
    return counter.Finish();
}

LeakCheckResult CheckForUserName(const std::wstring& folder, const NameForms& userName, const std::wstring& skipName,
                                 const MaskedContents* masked)
{
    LeakCheckResult result;
    if (CheckedForms(userName).empty())
        return result;
    result.checked = true;
    FolderLeakCheck check(userName, masked);
    check.Walk(folder, skipName);
    check.ReadFiles();
    check.Report(result);
    return result;
}
