#include "masking/CommitQueue.h"

#include "core/ExceptionText.h"

#include <algorithm>
#include <utility>

CommitQueue::CommitQueue(HelperStepHook hook) : hook_(std::move(hook))
{
    spare_.reserve(MostWaiting); // so that a helper's keeping a buffer never allocates
}

CommitQueue::~CommitQueue()
{
    {
        std::unique_lock<SlimMutex> lock(mutex_);
        RemoveAll(lock);
        stopping_ = true;
    }
    work_.notify_all();
    // Each helper's steps keep their own failures (the queue's Failure): nothing is left for a join
    // to throw.
    helpers_.clear();
}

std::optional<CommitQueue::Failure> CommitQueue::Add(Job job)
{
    if (helpers_.empty())
        for (std::size_t i = 0; i < Helpers; ++i)
            helpers_.emplace_back([this] { Help(); });
    auto item = std::make_unique<Item>();
    const Failure own{job.target, false, job.utf16, std::nullopt};
    item->job = std::move(job);
    std::unique_lock<SlimMutex> lock(mutex_);
    if (!failed_) {
        items_.push_back(std::move(item));
        work_.notify_one();
        changed_.wait(lock, [&] { return failed_ || items_.size() <= MostWaiting; });
        if (!failed_)
            return std::nullopt;
    }
    RemoveAll(lock);
    std::optional<Failure> failure = TakeFailure();
    lock.unlock();
    item.reset(); // when it came after the failure: removed, its target untouched
    // A failure already reported still leaves this file unreplaced.
    return failure ? failure : own;
}

std::optional<CommitQueue::Failure> CommitQueue::Finish()
{
    std::unique_lock<SlimMutex> lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || (items_.empty() && !committing_); });
    if (!failed_)
        return std::nullopt;
    RemoveAll(lock);
    return TakeFailure();
}

std::optional<CommitQueue::Failure> CommitQueue::TakeFailure()
{
    return std::exchange(failure_, std::nullopt);
}

std::string CommitQueue::SpareBuffer()
{
    const std::lock_guard<SlimMutex> lock(mutex_);
    if (spare_.empty())
        return std::string();
    std::string buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

// Makes and writes the replacement when the job brings only its content, then flushes it. The
// job's target moves into a failure: it is not needed after one, and a move cannot throw.
std::optional<CommitQueue::Failure> CommitQueue::Prepare(Job& job)
{
    bool made = static_cast<bool>(job.file);
    try {
        if (hook_)
            hook_(HelperStep::PrepareReplacement, job.target);
        if (!made) {
            job.file = std::make_unique<FileSystem::ReplacementFile>(job.target, job.replaced);
            made = true;
        }
        job.file->write(job.content.data(), job.content.size()); // nothing when it was written already
        job.file->flush();
    } catch (const FileSystem::Error&) {
        return Failure{std::move(job.target), !made, job.utf16, std::nullopt};
    } catch (...) {
        return Failure{std::move(job.target), !made, job.utf16, CurrentExceptionText()};
    }
    return std::nullopt;
}

void CommitQueue::Help()
{
    std::unique_lock<SlimMutex> lock(mutex_);
    for (;;) {
        Item* next = nullptr;
        work_.wait(lock, [&] {
            const auto untaken = std::find_if(items_.begin(), items_.end(), [](const auto& item) { return !item->taken; });
            if (untaken != items_.end())
                next = untaken->get();
            return next != nullptr || stopping_;
        });
        if (next == nullptr)
            return;
        next->taken = true;
        lock.unlock();
        std::optional<Failure> failure = Prepare(next->job);
        lock.lock();
        next->failure = std::move(failure);
        next->done = true;
        if (next->job.content.capacity() != 0 && spare_.size() < MostWaiting) {
            next->job.content.clear();
            spare_.push_back(std::move(next->job.content));
        }
        changed_.notify_all();
        CommitFlushedFront(lock);
    }
}

// Puts done items from the front in place (or records the first failure), one helper at a time so
// that the order holds. An item done while another helper commits is seen by that helper's next
// look at the front.
void CommitQueue::CommitFlushedFront(std::unique_lock<SlimMutex>& lock)
{
    if (committing_)
        return;
    committing_ = true;
    while (!failed_ && !items_.empty() && items_.front()->done) {
        std::unique_ptr<Item> item = std::move(items_.front());
        items_.pop_front();
        lock.unlock();
        std::optional<Failure> failure = std::move(item->failure);
        item->job.source.reset(); // an open file cannot be replaced
        if (!failure) {
            try {
                if (hook_)
                    hook_(HelperStep::MoveIntoPlace, item->job.target);
                item->job.file->moveIntoPlace();
            } catch (const FileSystem::Error&) {
                failure = Failure{std::move(item->job.target), false, item->job.utf16, std::nullopt};
            } catch (...) {
                failure = Failure{std::move(item->job.target), false, item->job.utf16, CurrentExceptionText()};
            }
        }
        item.reset(); // a replacement not put in place deletes its temporary file
        lock.lock();
        if (failure && !failed_) {
            failed_ = true;
            failure_ = std::move(failure);
        }
        changed_.notify_all();
    }
    committing_ = false;
    changed_.notify_all();
}

// Removes every queued replacement once no helper works on it any more; nothing is committed
// after this. Called with the lock held; it is released while the files are deleted.
void CommitQueue::RemoveAll(std::unique_lock<SlimMutex>& lock)
{
    failed_ = true;
    for (const auto& item : items_)
        if (!item->taken)
            item->taken = item->done = true;
    changed_.wait(lock, [&] {
        return !committing_ && std::all_of(items_.begin(), items_.end(), [](const auto& item) { return item->done; });
    });
    std::deque<std::unique_ptr<Item>> removed;
    removed.swap(items_);
    lock.unlock();
    removed.clear(); // the replacements' destructors delete their temporary files
    lock.lock();
}
