#include "masking/PieceStream.h"

#include <cstring>

PieceStream::PieceStream(const UniqueFile& source, const std::wstring& sourcePath,
                         FileSystem::ReplacementFile& target, std::size_t pieceBytes, const HelperStepHook& hook)
    : source_(source), sourcePath_(sourcePath), target_(target), pieceBytes_(pieceBytes), hook_(hook)
{
    for (std::string& piece : pieces_)
        piece.resize(pieceBytes_);
    spare_.reserve(Depth + 1); // every buffer there can be: keeping one never allocates
    helper_.emplace([this] { Work(); });
}

PieceStream::~PieceStream()
{
    {
        const std::lock_guard<SlimMutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Work() keeps its own failures for the caller: nothing is left for a join to throw.
    helper_.reset();
    // Started only by the helper, which has ended.
    flusher_.reset();
}

void PieceStream::Check(HelperStep step) const
{
    if (hook_)
        hook_(step, sourcePath_);
}

// Runs a step without the lock, with busy set meanwhile; the first error of a write, an early
// flush or the start of the flusher is the one the caller gets.
template <typename Step>
void PieceStream::RunOutputStep(std::unique_lock<SlimMutex>& lock, bool& busy, Step step)
{
    busy = true;
    lock.unlock();
    std::exception_ptr error;
    try {
        step();
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    busy = false;
    if (error && !writeError_)
        writeError_ = error;
}

void PieceStream::Flush()
{
    std::unique_lock<SlimMutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || flushWanted_; });
        if (stopping_)
            return;
        flushWanted_ = false;
        RunOutputStep(lock, flushing_, [&] {
            Check(HelperStep::EarlyFlush);
            target_.flushWritten();
        });
        changed_.notify_all();
    }
}

bool PieceStream::CanRead() const
{
    // The piece the caller holds is one of the filled ones; it is not overwritten.
    return !readAll_ && !readError_ && filled_ < Depth;
}

void PieceStream::Work()
{
    std::unique_lock<SlimMutex> lock(mutex_);
    try {
        Serve(lock);
    } catch (...) {
        // Only the keeping of the stream's own state can get here (every step catches its own
        // errors): the caller gets it from its next call of any kind, and the helper ends.
        if (!lock.owns_lock())
            lock.lock();
        if (!readError_)
            readError_ = std::current_exception();
        if (!writeError_)
            writeError_ = std::current_exception();
        changed_.notify_all();
    }
}

void PieceStream::Serve(std::unique_lock<SlimMutex>& lock)
{
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !writes_.empty() || CanRead(); });
        if (stopping_)
            return;
        if (!writes_.empty()) {
            // Writes first: they free memory and the caller may be waiting for room.
            std::string data = std::move(writes_.front());
            writes_.pop_front();
            RunOutputStep(lock, writing_, [&] {
                Check(HelperStep::WritePiece);
                target_.write(data.data(), data.size());
            });
            unflushed_ += data.size();
            spare_.push_back(std::move(data));
            if (unflushed_ >= FlushEveryBytes && !flushing_ && !flushWanted_) {
                unflushed_ = 0;
                flushWanted_ = true;
                // Started with the first early flush, outside the lock; set only here, by this thread.
                if (!flusher_)
                    RunOutputStep(lock, writing_, [&] { flusher_.emplace([this] { Flush(); }); });
            }
        } else {
            const std::size_t slot = (head_ + filled_) % Depth;
            lock.unlock();
            std::size_t read = 0;
            std::exception_ptr error;
            try {
                Check(HelperStep::ReadPiece);
                read = FileSystem::ReadSome(source_, pieces_[slot].data(), pieceBytes_, sourcePath_);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error) {
                readError_ = error;
            } else {
                sizes_[slot] = read;
                ++filled_;
                readAll_ = read < pieceBytes_;
            }
        }
        changed_.notify_all();
    }
}

std::string_view PieceStream::Next()
{
    std::unique_lock<SlimMutex> lock(mutex_);
    if (holding_) {
        head_ = (head_ + 1) % Depth;
        --filled_;
        holding_ = false;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return filled_ > 0 || readAll_ || readError_; });
    if (filled_ == 0) {
        if (readError_)
            std::rethrow_exception(readError_);
        return std::string_view();
    }
    holding_ = true;
    return std::string_view(pieces_[head_].data(), sizes_[head_]);
}

void PieceStream::Write(const void* data, std::size_t size)
{
    std::unique_lock<SlimMutex> lock(mutex_);
    changed_.wait(lock, [&] { return writes_.size() < Depth || writeError_; });
    if (writeError_)
        std::rethrow_exception(writeError_);
    std::string buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    }
    buffer.assign(static_cast<const char*>(data), size);
    writes_.push_back(std::move(buffer));
    changed_.notify_all();
}

void PieceStream::Finish()
{
    Check(HelperStep::AwaitStreamEnd);
    std::unique_lock<SlimMutex> lock(mutex_);
    // An early flush asked for or under way may yet fail: its error is this file's too.
    changed_.wait(lock,
                  [&] { return (writes_.empty() && !writing_ && !flushWanted_ && !flushing_) || writeError_; });
    if (writeError_)
        std::rethrow_exception(writeError_);
}
