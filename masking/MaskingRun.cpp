/*
 * Carries the state one masking run shares between files: the queue of replacements, a reusable
 * read buffer and the optional count of names in what was written. For a file rewritten whole the
 * order is BeginWriting, Wrote for the bytes in order, then EndWriting, which publishes the
 * result.
 */
#include "masking/MaskingRun.h"

#include "core/TextConversion.h"
#include "masking/CaselessNames.h"
#include "core/ToolLog.h"

MaskingRun::MaskingRun(const NameForms& userName, const HelperStepHook& helperStepHook)
    : hook(helperStepHook), commits(helperStepHook), userName_(userName), utf8_(Utf8Names(userName)),
      utf16_(Utf16Names(userName))
{
}

ErrorCode MaskingRun::FinishCommits()
{
    const std::optional<CommitQueue::Failure> failed = commits.Finish();
    return failed ? ReportCommitFailure(*failed) : Success;
}

ErrorCode MaskingRun::ReportCommitFailure(const CommitQueue::Failure& failure)
{
    // An exception changes only the logged line; the code returned still depends on whether the
    // file could be created.
    if (failure.exception) {
        LogLine(LogLevel::Error) << "exception on " << failure.target << ": "
                                 << *failure.exception;
        return failure.cannotCreate ? OpenFileFailure : WriteFileFailure;
    }
    if (failure.cannotCreate) {
        LogLine(LogLevel::Error) << (failure.utf16 ? "open " : "open1 ") << failure.target
                                 << "error";
        return OpenFileFailure;
    }
    LogLine(LogLevel::Error) << "write " << failure.target << "error";
    return WriteFileFailure;
}

char* MaskingRun::ReadBuffer(std::size_t bytes)
{
    if (bytes > readBytes_) {
        // Rounded up so that an odd size fits: with a two-byte wchar_t, 5 bytes take 3 units and
        // readBytes_ becomes 6.
        const std::size_t units = (bytes + 1) / sizeof(wchar_t);
        read_.reset(new wchar_t[units]); // left uninitialised: every byte used is read into first
        readBytes_ = units * sizeof(wchar_t);
    }
    return reinterpret_cast<char*>(read_.get());
}

void MaskingRun::CountNameInWritten()
{
    if (!nameCounter_)
        nameCounter_.emplace(NameCounterFor(userName_));
}

void MaskingRun::BeginWriting()
{
    // Cleared first, so that a file abandoned before EndWriting does not leave the previous file's
    // result behind.
    lastWritten_.reset();
    writtenBytes_ = 0;
    if (nameCounter_)
        nameCounter_->Finish(); // what a file left part way through had written goes
}

void MaskingRun::Wrote(const void* data, std::size_t size)
{
    writtenBytes_ += size;
    if (nameCounter_)
        nameCounter_->Write(static_cast<const char*>(data), size);
}

void MaskingRun::EndWriting()
{
    if (nameCounter_)
        lastWritten_ = WrittenContent{writtenBytes_, nameCounter_->Finish()};
}
