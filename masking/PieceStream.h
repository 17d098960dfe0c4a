#pragma once
#include "core/FileSystem.h"
#include "core/ReplacementFile.h"
#include "core/SlimSync.h"
#include "core/UniqueHandle.h"
#include "core/Worker.h"
#include "masking/HelperStepHook.h"

#include <array>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rest of a big file read ahead and its masked text written behind by a helper thread, so
// that reading the next piece, masking this one and writing the last one do not wait for each
// other. Pieces are read in order up to the first short read (the end of a regular file) and
// written in the order given. At most Depth pieces wait on either side: the memory stays bounded
// whatever the size of the file. A second helper puts what has been written on disk every few
// MiB, so that the disk works beside the rest and the replacement's final flush is short. What a
// helper throws reaches the caller from its next call; no thread is started and no I/O is done
// while the lock is held.
class PieceStream {
public:
    PieceStream(const UniqueFile& source, const std::wstring& sourcePath, FileSystem::ReplacementFile& target,
                std::size_t pieceBytes, const HelperStepHook& hook);
    ~PieceStream(); // stops the helper; what is still queued is dropped
    PieceStream(const PieceStream&) = delete;
    PieceStream& operator=(const PieceStream&) = delete;

    // The next piece, empty at the end; valid until the next call. Throws the read's error.
    std::string_view Next();
    // Queues a copy of data to be written; throws the error of an earlier write.
    void Write(const void* data, std::size_t size);
    // Waits until everything queued is written and an early flush asked for has ended; throws the
    // first error of either.
    void Finish();

private:
    static constexpr std::size_t Depth = 4;
    static constexpr std::uint64_t FlushEveryBytes = 8 * 1024 * 1024;
    void Work();
    void Serve(std::unique_lock<SlimMutex>& lock);
    void Flush();
    void Check(HelperStep step) const;
    template <typename Step>
    void RunOutputStep(std::unique_lock<SlimMutex>& lock, bool& busy, Step step);
    bool CanRead() const;

    const UniqueFile& source_;
    const std::wstring& sourcePath_;
    FileSystem::ReplacementFile& target_;
    const std::size_t pieceBytes_;
    const HelperStepHook& hook_;

    SlimMutex mutex_;
    SlimCondition changed_;
    std::array<std::string, Depth> pieces_; // a ring: filled_ of them from head_ on wait to be taken
    std::array<std::size_t, Depth> sizes_{};
    std::size_t head_ = 0;
    std::size_t filled_ = 0;
    bool holding_ = false; // the caller holds the piece at head_
    bool readAll_ = false;
    std::exception_ptr readError_;
    std::deque<std::string> writes_;
    std::vector<std::string> spare_; // written buffers, kept for the next writes
    bool writing_ = false;
    std::exception_ptr writeError_; // a write's or an early flush's
    std::uint64_t unflushed_ = 0;   // bytes written since the last early flush began
    bool flushWanted_ = false;
    bool flushing_ = false;
    std::optional<Worker> flusher_; // started with the first early flush
    bool stopping_ = false;
    std::optional<Worker> helper_; // last: started once everything above is ready
};
