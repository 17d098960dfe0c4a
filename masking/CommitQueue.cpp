#include "masking/CommitQueue.h"

#include <algorithm>
#include <utility>

CommitQueue::~CommitQueue()
{
    {
        std::unique_lock<SlimMutex> lock(mutex_);
        RemoveAll(lock);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

std::optional<std::wstring> CommitQueue::Add(std::unique_ptr<FileSystem::ReplacementFile> file, std::wstring target)
{
    if (helpers_.empty())
        for (std::size_t i = 0; i < Helpers; ++i)
            helpers_.emplace_back([this] { Help(); });
    auto item = std::make_unique<Item>();
    item->file = std::move(file);
    item->target = target;
    std::unique_lock<SlimMutex> lock(mutex_);
    if (!failed_) {
        items_.push_back(std::move(item));
        work_.notify_one();
        changed_.wait(lock, [&] { return failed_ || items_.size() <= MostWaiting; });
        if (!failed_)
            return std::nullopt;
    }
    RemoveAll(lock);
    std::optional<std::wstring> failure = TakeFailure();
    lock.unlock();
    item.reset(); // when it came after the failure: removed, its target untouched
    // A failure already reported still leaves this file unreplaced.
    return failure ? failure : std::optional<std::wstring>(std::move(target));
}

std::optional<std::wstring> CommitQueue::Finish()
{
    std::unique_lock<SlimMutex> lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || (items_.empty() && !committing_); });
    if (!failed_)
        return std::nullopt;
    RemoveAll(lock);
    return TakeFailure();
}

// Called with the lock held: the first failure is reported once.
std::optional<std::wstring> CommitQueue::TakeFailure()
{
    return std::exchange(failure_, std::nullopt);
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
        bool failed = false;
        try {
            next->file->flush();
        } catch (const FileSystem::Error&) {
            failed = true;
        }
        lock.lock();
        next->failed = failed;
        next->flushed = true;
        changed_.notify_all();
        CommitFlushedFront(lock);
    }
}

// Puts flushed items from the front in place, one helper at a time so that the order holds. An
// item flushed while another helper commits is seen by that helper's next look at the front.
void CommitQueue::CommitFlushedFront(std::unique_lock<SlimMutex>& lock)
{
    if (committing_)
        return;
    committing_ = true;
    while (!failed_ && !items_.empty() && items_.front()->flushed) {
        std::unique_ptr<Item> item = std::move(items_.front());
        items_.pop_front();
        lock.unlock();
        bool committed = !item->failed;
        if (committed) {
            try {
                item->file->moveIntoPlace();
            } catch (const FileSystem::Error&) {
                committed = false;
            }
        }
        std::wstring target = std::move(item->target);
        item.reset(); // a replacement not put in place deletes its temporary file
        lock.lock();
        if (!committed && !failed_) {
            failed_ = true;
            failure_ = std::move(target);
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
            item->taken = item->flushed = true;
    changed_.wait(lock, [&] {
        return !committing_ && std::all_of(items_.begin(), items_.end(), [](const auto& item) { return item->flushed; });
    });
    std::deque<std::unique_ptr<Item>> removed;
    removed.swap(items_);
    lock.unlock();
    removed.clear(); // the replacements' destructors delete their temporary files
    lock.lock();
}
