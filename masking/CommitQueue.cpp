#include "masking/CommitQueue.h"

CommitQueue::~CommitQueue()
{
    RemoveAll();
    {
        const std::lock_guard<SlimMutex> lock(mutex_);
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
    item->target = std::move(target);
    {
        const std::lock_guard<SlimMutex> lock(mutex_);
        items_.push_back(std::move(item));
    }
    work_.notify_one();
    return CommitFront(false, MostWaiting);
}

std::optional<std::wstring> CommitQueue::Finish()
{
    return CommitFront(true, 0);
}

void CommitQueue::Help()
{
    std::unique_lock<SlimMutex> lock(mutex_);
    for (;;) {
        Item* next = nullptr;
        work_.wait(lock, [&] {
            for (const auto& item : items_)
                if (!item->taken) {
                    next = item.get();
                    return true;
                }
            return stopping_;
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
        next->done = true;
        flushed_.notify_all();
    }
}

// Commits queued items from the front while they are flushed; with wait, waits for each, else
// only while more than leaveWaiting are queued.
std::optional<std::wstring> CommitQueue::CommitFront(bool wait, std::size_t leaveWaiting)
{
    for (;;) {
        Item* front = nullptr;
        {
            std::unique_lock<SlimMutex> lock(mutex_);
            if (items_.empty())
                return std::nullopt;
            front = items_.front().get();
            if (!front->done) {
                if (!wait && items_.size() <= leaveWaiting)
                    return std::nullopt;
                flushed_.wait(lock, [&] { return front->done; });
            }
        }
        bool committed = !front->failed;
        if (committed) {
            try {
                front->file->moveIntoPlace();
            } catch (const FileSystem::Error&) {
                committed = false;
            }
        }
        std::unique_ptr<Item> item;
        {
            const std::lock_guard<SlimMutex> lock(mutex_);
            item = std::move(items_.front());
            items_.pop_front();
        }
        if (!committed) {
            RemoveAll();
            return item->target;
        }
    }
}

// Removes every queued replacement, once no helper works on it any more.
void CommitQueue::RemoveAll()
{
    std::deque<std::unique_ptr<Item>> removed;
    {
        std::unique_lock<SlimMutex> lock(mutex_);
        for (const auto& item : items_)
            if (!item->taken)
                item->taken = item->done = true;
        flushed_.wait(lock, [&] {
            for (const auto& item : items_)
                if (!item->done)
                    return false;
            return true;
        });
        removed.swap(items_);
    }
    // The replacements' destructors delete their temporary files, outside the lock.
}
