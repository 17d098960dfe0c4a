// Faults injected on the masking run's helper threads, through the hook they call before each
// step: whatever is thrown there (out of memory, a thread that cannot start, a file-system error)
// ends the run in order, as a real file-system fault does. The process lives, the run's result is
// the failure code with one line that says what happened, the files met before the failing one are
// masked, it and every later one stay byte for byte, nothing is left open and no temporary file is
// left.
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"
#include "masking/DataMasking.h"
#include "tests/masking/MaskingFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace {

enum class Thrown { OutOfMemory, ThreadNotStarted, FileSystemError };

// A hook that throws on the n-th step of one kind on one file, after `first` has run there (it
// may hold the step back). Helpers call it from several threads.
HelperStepHook FaultOn(HelperStep step, const std::wstring& path, int n, Thrown thrown,
                       std::function<void()> first = {})
{
    const auto calls = std::make_shared<std::atomic<int>>(0);
    return [=](HelperStep at, const std::wstring& file) {
        if (at != step || file != path || ++*calls != n)
            return;
        if (first)
            first();
        switch (thrown) {
        case Thrown::OutOfMemory:
            throw std::bad_alloc();
        case Thrown::ThreadNotStarted:
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "injected");
        case Thrown::FileSystemError:
            throw FileSystem::Error("cannot write file", ERROR_DISK_FULL, path);
        }
    };
}

// Holds the failing step back until the masking thread has handed the file's stream its last
// piece and begun to wait for the stream to end, and records that it was so.
class HeldUntilTheStreamIsAwaited {
public:
    // The hook's part that lets the held step go.
    void Seen(HelperStep at, const std::wstring& file, const std::wstring& path)
    {
        if (at == HelperStep::AwaitStreamEnd && file == path)
            ::SetEvent(awaited_.get());
    }
    // The failing step's part.
    void Hold() { heldUntilAwaited_ = ::WaitForSingleObject(awaited_.get(), 60000) == WAIT_OBJECT_0; }
    bool heldUntilAwaited() const { return heldUntilAwaited_; }

private:
    UniqueKernelHandle awaited_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> heldUntilAwaited_{false};
};

struct Case {
    const char* what;
    HelperStep step;
    int n;
    Thrown thrown;
    bool late; // held back until the masking thread waits for the file's stream to end
    ErrorCode code;
    // The line's text before and after the failing file's logged path.
    const char* lineBefore;
    const char* lineAfter;
};

class HelperFaults : public MaskingFixture {
protected:
    // Runs the folder with the fault on run.failing and checks where the run stopped.
    void RunWithFault(const Case& c, const RunOfFiles& run)
    {
        SCOPED_TRACE(c.what);
        const std::wstring path = Path(run.failing);
        HeldUntilTheStreamIsAwaited held;
        const HelperStepHook fault =
            FaultOn(c.step, path, c.n, c.thrown, c.late ? std::function<void()>([&held] { held.Hold(); }) : nullptr);
        DataMasking masking(UserName, [&](HelperStep at, const std::wstring& file) {
            held.Seen(at, file, path);
            fault(at, file);
        });
        EXPECT_EQ(masking.MaskFolder(folder_.path()), c.code);
        ExpectStoppedAt(run, std::string("[ERROR] ") + c.lineBefore + LoggedPath(run.failing) + c.lineAfter);
        if (c.late) {
            EXPECT_TRUE(held.heldUntilAwaited()) << "the failing step did not wait for the masking thread";
        }
    }
};

// Small files are made, flushed and put in place by the commit helpers.
TEST_F(HelperFaults, CommitHelperFaultStopsTheRunAtItsFile)
{
    const Case cases[] = {
        // Before the replacement is made: the stage of a replacement that cannot be made.
        {"out of memory before the replacement is made", HelperStep::PrepareReplacement, 1, Thrown::OutOfMemory, false,
         OpenFileFailure, "exception on ", ": std::bad_alloc: std::bad_alloc\n"},
        {"a file-system error there", HelperStep::PrepareReplacement, 1, Thrown::FileSystemError, false, OpenFileFailure,
         "open1 ", "error\n"},
        {"no thread while it is put in place", HelperStep::MoveIntoPlace, 1, Thrown::ThreadNotStarted, false,
         WriteFileFailure, "exception on ", ": std::system_error: injected"},
        {"out of memory while it is put in place", HelperStep::MoveIntoPlace, 1, Thrown::OutOfMemory, false,
         WriteFileFailure, "exception on ", ": std::bad_alloc: std::bad_alloc\n"},
    };
    for (const Case& c : cases)
        RunWithFault(c, WriteRunOfFiles());
}

// A big file is read, written and flushed early by its stream's helpers. The early flush is held
// back until the masking thread has handed over the last piece and waits for the stream to end:
// its error must still be the file's.
TEST_F(HelperFaults, StreamHelperFaultStopsTheRunAtItsFile)
{
    const Case cases[] = {
        {"out of memory reading the second piece", HelperStep::ReadPiece, 2, Thrown::OutOfMemory, false,
         WriteFileFailure, "exception on ", ": std::bad_alloc: std::bad_alloc\n"},
        {"no thread writing the third piece", HelperStep::WritePiece, 3, Thrown::ThreadNotStarted, false,
         WriteFileFailure, "exception on ", ": std::system_error: injected"},
        {"a file-system error ending a late early flush", HelperStep::EarlyFlush, 1, Thrown::FileSystemError, true,
         WriteFileFailure, "write ", "error\n"},
        {"out of memory ending a late early flush", HelperStep::EarlyFlush, 1, Thrown::OutOfMemory, true,
         WriteFileFailure, "exception on ", ": std::bad_alloc: std::bad_alloc\n"},
    };
    for (const Case& c : cases) {
        RunOfFiles run = WriteRunOfFiles();
        // Big enough to be streamed (32 MiB) and flushed early (every 8 MiB), with more written after.
        while (run.failingContent.size() < (36u << 20))
            run.failingContent += run.failingContent;
        Write(run.failing, run.failingContent);
        RunWithFault(c, run);
    }
}

} // namespace
