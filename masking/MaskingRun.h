#pragma once
#include "core/ErrorCode.h"
#include "core/NameForms.h"
#include "masking/CommitQueue.h"
#include "masking/HelperStepHook.h"
#include "masking/LeakCheck.h"
#include "masking/rules/NameOccurrences.h"
#include "masking/rules/TextMasker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What one masking run reuses from file to file, so that a small file costs no allocation and no
// clearing of memory: the maskers of both encodings and the buffers of the bytes read and of the
// masked text. The read buffer grows to what the largest file so far needed, at most one piece.
// It also holds the run's replacement files until they are flushed and put in place.
class MaskingRun {
public:
    // Bytes read and masked at a time: small enough that a piece read, masked and written stays
    // in the processor's cache (1 MiB pieces masked big files about a third slower).
    static constexpr std::size_t PieceBytes = 64 * 1024;

    MaskingRun(const NameForms& userName, const HelperStepHook& hook);

    // Puts every queued replacement in place. When one cannot be, the run's first failure is that
    // file's: its line is logged, the later ones are removed and its code returned. Called before
    // any other failure is reported, so that the earlier file's comes first.
    ErrorCode FinishCommits();
    // A replacement that could not be made: "open"/"open1" and OpenFileFailure; one that could not
    // be written or put in place: "write" and WriteFileFailure. When it failed by another
    // exception than a file-system error, the line names that exception instead.
    ErrorCode ReportCommitFailure(const CommitQueue::Failure& failure);

    // Called by the helpers of the run's commits and of its big files' streams.
    const HelperStepHook& hook;
    CommitQueue commits;

    // Room for at least bytes bytes (at most PieceBytes), its content undefined. Valid until
    // the next call.
    char* ReadBuffer(std::size_t bytes);

    template <typename CharT>
    TextMasker<CharT>& Masker()
    {
        if constexpr (sizeof(CharT) == 1)
            return utf8_;
        else
            return utf16_;
    }
    template <typename CharT>
    std::basic_string<CharT>& Masked()
    {
        if constexpr (sizeof(CharT) == 1)
            return maskedUtf8_;
        else
            return maskedUtf16_;
    }

    // What the run wrote into the last file it rewrote whole: its bytes and how often the user's
    // name occurs in them, counted as the leak check counts (masking/LeakCheck.h), so that the
    // check need not read the file again. Counted once CountNameInWritten has been called; empty
    // when the last file was left as it was.
    void CountNameInWritten();
    void BeginWriting();
    void Wrote(const void* data, std::size_t size);
    void EndWriting();
    const std::optional<WrittenContent>& LastWritten() const { return lastWritten_; }

private:
    NameForms userName_;
    TextMasker<char> utf8_;
    TextMasker<wchar_t> utf16_;
    std::string maskedUtf8_;
    std::wstring maskedUtf16_;
    // wchar_t storage, so that UTF-16 text read into it is masked where it lies.
    std::unique_ptr<wchar_t[]> read_;
    std::size_t readBytes_ = 0;
    std::optional<NameOccurrences> nameCounter_;
    std::uint64_t writtenBytes_ = 0;
    std::optional<WrittenContent> lastWritten_;
};
