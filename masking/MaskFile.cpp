#include "masking/DataMasking.h"

#include "core/ExceptionText.h"
#include "core/FileSystem.h"
#include "core/ReplacementFile.h"
#include "core/ToolLog.h"
#include "masking/MaskedTextFile.h"
#include "masking/MaskingRun.h"
#include "masking/PieceStream.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// Files up to this size hold no text worth masking and are left alone.
constexpr std::uint64_t SmallestMaskedFile = 7;
// The first bytes tell the encoding: three zero bytes among them mean UTF-16.
constexpr std::size_t DetectionWindow = 10;
constexpr std::size_t Utf16ZeroBytes = 3;
constexpr std::size_t PieceBytes = MaskingRun::PieceBytes;
// A big file is read and written by a helper thread in pieces this big: fewer hand-overs between
// the threads (the masker still works on cache-sized rounds of them).
constexpr std::size_t StreamedPieceBytes = 4 * PieceBytes;
// Files from this size on are streamed that way; smaller ones are read and written in turn on the
// caller's thread, which costs less than starting and feeding the helper. A run masks the folder
// the collection has just written, so its files are read from the cache: for logs of 5 to 20 MiB
// the helper's hand-overs and early flushes cost more than the overlap saved (a folder of them
// masked in 0.99 of the time it takes to read and rewrite it, against 1.27 with 4 MiB here).
constexpr std::uint64_t StreamedFileBytes = 32 * 1024 * 1024;

// How one masking of a file ended: the stage that failed, or none. Unexpected: an exception other
// than a file-system error, a stream helper's too.
enum class Outcome { Done, OddLength, CannotOpenTarget, CannotRead, CannotWrite, Unexpected };

// Masks the content as CharT text (char: bytes, wchar_t: UTF-16 little-endian code units) piece
// by piece, starting with the bytes already read, and writes the prefix and the masked text to a
// replacement of target, which the run's helpers flush and put in target's place. On any failure
// target is left as it was and the replacement is removed; an unexpected one is described in
// exceptionText.
template <typename CharT>
Outcome MaskInto(MaskedTextFile& source, const std::wstring& target, MaskingRun& run,
                 std::optional<CommitQueue::Failure>& failedCommit, std::string& exceptionText)
{
    static_assert(sizeof(wchar_t) == 2, "UTF-16 text is masked as wchar_t code units");
    using View = std::basic_string_view<CharT>;
    // A file read whole that is replaced in place: its masked text goes to a helper, which makes,
    // writes and flushes the replacement while this thread goes on with the next file.
    const bool wholeInHand = source.atEnd && source.replaceable;
    CommitQueue::Job job;
    job.target = target;
    job.replaced = source.basics;
    job.utf16 = sizeof(CharT) == 2;
    std::unique_ptr<FileSystem::ReplacementFile>& replacement = job.file;
    if (!wholeInHand) {
        try {
            if (source.replaceable)
                replacement = std::make_unique<FileSystem::ReplacementFile>(target, source.basics);
            else
                replacement = std::make_unique<FileSystem::ReplacementFile>(target);
        } catch (const FileSystem::Error&) {
            return Outcome::CannotOpenTarget;
        }
    }

    TextMasker<CharT>& masker = run.Masker<CharT>();
    std::basic_string<CharT>& masked = run.Masked<CharT>();
    // The prefix (one UTF-16 code unit, or two bytes) goes out with the text: a small file is
    // written in one go.
    masked.resize(source.prefix.size() / sizeof(CharT));
    std::memcpy(masked.data(), source.prefix.data(), source.prefix.size());

    try {
        // What was read while the encoding was told: all of a file smaller than a piece. Only the
        // last piece of a file may end inside a UTF-16 code unit: then the length is odd.
        const auto maskPiece = [&](std::string_view piece) {
            masker.Write(View(reinterpret_cast<const CharT*>(piece.data()), piece.size() / sizeof(CharT)), masked);
            return piece.size() % sizeof(CharT) == 0;
        };
        // Masks the rest of the file piece by piece; next gives the pieces (empty at the end),
        // emit takes the masked text, which is handed on about a piece at a time.
        const auto maskRest = [&](auto next, auto emit, std::size_t emitBytes) {
            const auto handOn = [&] {
                run.Wrote(masked.data(), masked.size() * sizeof(CharT));
                emit(masked.data(), masked.size() * sizeof(CharT));
                masked.clear();
            };
            if (!maskPiece(std::string_view(source.firstBytes, source.firstCount)))
                return Outcome::OddLength;
            for (;;) {
                if (masked.size() * sizeof(CharT) >= emitBytes)
                    handOn();
                std::string_view piece;
                try {
                    piece = next();
                } catch (const FileSystem::Error&) {
                    return Outcome::CannotRead;
                }
                if (piece.empty())
                    break;
                if (!maskPiece(piece))
                    return Outcome::OddLength;
            }
            masker.Finish(masked);
            handOn();
            return Outcome::Done;
        };

        Outcome outcome = Outcome::Done;
        if (wholeInHand) {
            job.content = run.commits.SpareBuffer();
            outcome = maskRest([] { return std::string_view(); },
                               [&](const void* data, std::size_t size) {
                                   job.content.append(static_cast<const char*>(data), size);
                               },
                               std::numeric_limits<std::size_t>::max());
        } else if (source.basics.size < StreamedFileBytes) {
            // Read on this thread: a hand-over to a helper costs more than it saves on a file
            // this small.
            const auto readNext = [&] {
                if (source.atEnd)
                    return std::string_view();
                // Asked for only now: the first bytes, which may lie in a smaller buffer, are masked.
                char* const buffer = run.ReadBuffer(PieceBytes);
                const std::size_t read = FileSystem::ReadSome(source.file, buffer, PieceBytes, source.path);
                source.atEnd = read < PieceBytes; // a short read is the end: no call to find it
                return std::string_view(buffer, read);
            };
            outcome = maskRest(readNext, [&](const void* data, std::size_t size) { replacement->write(data, size); },
                               PieceBytes);
        } else {
            // A big file: its reading and writing go on beside the masking.
            PieceStream stream(source.file, source.path, *replacement, StreamedPieceBytes, run.hook);
            outcome = maskRest([&] { return stream.Next(); },
                               [&](const void* data, std::size_t size) { stream.Write(data, size); },
                               StreamedPieceBytes);
            if (outcome == Outcome::Done)
                stream.Finish();
        }
        if (outcome != Outcome::Done)
            return outcome;
    } catch (const FileSystem::Error&) {
        return Outcome::CannotWrite;
    } catch (...) {
        exceptionText = CurrentExceptionText();
        return Outcome::Unexpected;
    }
    job.source = std::move(source.file); // closed by the helper before the original is replaced
    failedCommit = run.commits.Add(std::move(job));
    if (failedCommit)
        return Outcome::CannotWrite;
    run.EndWriting();
    return Outcome::Done;
}

// After a failure part way through a text: the masker and its output are made ready for the next.
template <typename CharT>
void Abandon(MaskingRun& run)
{
    run.Masked<CharT>().clear();
    run.Masker<CharT>().Finish(run.Masked<CharT>());
    run.Masked<CharT>().clear();
}

} // namespace

// Opens path and tells its encoding from its first bytes, reading with them all of a file smaller
// than a piece. Only bytes that exist are counted: a file of 7 to 9 bytes is UTF-16 only when its
// own bytes hold three zeros. A file to be replaced in place is opened with write access when it
// can be, which spares the replacement its own check.
ErrorCode DataMasking::ReadTextFile(const std::wstring& path, MaskedTextFile& file, MaskingRun& run, bool toReplace)
{
    file = MaskedTextFile();
    file.path = path;
    try {
        if (toReplace)
            file.file = FileSystem::OpenForReadingToReplace(path);
        const bool openedToReplace = static_cast<bool>(file.file);
        if (!file.file)
            file.file = FileSystem::OpenForReading(path);
        file.basics = FileSystem::BasicsOf(file.file, path);
        // A read-only file may open for writing all the same (Wine running as root does so); the
        // replacement's own check refuses it.
        file.replaceable = openedToReplace && !(file.basics.attributes & FILE_ATTRIBUTE_READONLY);
        if (file.basics.size < SmallestMaskedFile) {
            file.file.reset();
            return Success;
        }
        // One byte more than the size: a short read shows the end without another call.
        const std::size_t request = file.basics.size < PieceBytes ? static_cast<std::size_t>(file.basics.size) + 1
                                                                   : PieceBytes;
        char* const buffer = run.ReadBuffer(request);
        const std::size_t read = FileSystem::ReadSome(file.file, buffer, request, path);
        file.atEnd = read < request;
        const std::size_t window = std::min(read, DetectionWindow);
        std::size_t skip = 0;
        if (window >= 2 && buffer[0] == '\xFF' && buffer[1] == '\xFE') {
            file.prefix.assign(buffer, 2);
            skip = 2;
        }
        file.isUtf16 = static_cast<std::size_t>(std::count(buffer, buffer + window, '\0')) >= Utf16ZeroBytes;
        file.firstBytes = buffer + skip;
        file.firstCount = read - skip;
    } catch (const FileSystem::Error&) {
        file.file.reset();
        const ErrorCode earlier = run.FinishCommits();
        if (earlier != Success)
            return earlier;
        LogLine(LogLevel::Error) << "open " << path << "error";
        return OpenFileFailure;
    }
    return Success;
}

ErrorCode DataMasking::MaskFile(const std::wstring& source, const std::wstring& target)
{
    MaskingRun run(userName_, helperStepHook_);
    const ErrorCode result = MaskFile(source, target, run);
    const ErrorCode committed = run.FinishCommits();
    return committed != Success ? committed : result;
}

ErrorCode DataMasking::MaskFile(const std::wstring& source, const std::wstring& target, MaskingRun& run)
{
    run.BeginWriting(); // nothing written yet: a file left as it is has no record
    MaskedTextFile file;
    const ErrorCode opened = ReadTextFile(source, file, run, source == target);
    if (opened != Success)
        return opened;
    if (!file.file || (file.atEnd && file.firstCount == 0))
        return Success; // too small to hold anything to mask, or nothing after the prefix

    // A UTF-16 text of odd length is refused before anything is written; a file that grows to an
    // odd length while it is read is refused at its end.
    const bool oddLength = file.isUtf16 && (file.basics.size - file.prefix.size()) % 2 != 0;
    Outcome outcome = Outcome::OddLength;
    std::optional<CommitQueue::Failure> failedCommit; // this file's or an earlier one's
    std::string exceptionText;
    if (!oddLength) {
        outcome = file.isUtf16 ? MaskInto<wchar_t>(file, target, run, failedCommit, exceptionText)
                               : MaskInto<char>(file, target, run, failedCommit, exceptionText);
        if (outcome != Outcome::Done) {
            if (file.isUtf16)
                Abandon<wchar_t>(run);
            else
                Abandon<char>(run);
        }
    }
    if (failedCommit)
        return run.ReportCommitFailure(*failedCommit);
    if (outcome != Outcome::Done) {
        // A file queued before this one that fails is the run's first failure.
        const ErrorCode earlier = run.FinishCommits();
        if (earlier != Success)
            return earlier;
    }
    switch (outcome) {
    case Outcome::Done:
        return Success;
    case Outcome::OddLength:
        LogLine(LogLevel::Error) << "file broken " << source << "error";
        return FileFormatError;
    case Outcome::CannotOpenTarget:
        return run.ReportCommitFailure({target, true, file.isUtf16, std::nullopt});
    case Outcome::CannotRead:
        LogLine(LogLevel::Error) << "read " << source << "error";
        return ReadFileFailure;
    case Outcome::Unexpected:
        return run.ReportCommitFailure({target, false, file.isUtf16, std::move(exceptionText)});
    case Outcome::CannotWrite:
        break;
    }
    return run.ReportCommitFailure({target, false, file.isUtf16, std::nullopt});
}
