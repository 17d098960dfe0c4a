#pragma once
#include "core/FileSystem.h"
#include "masking/SlimSync.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Written replacement files on their way into their targets' places. Flushing a file to disk
// mostly waits for the disk, and putting it in place waits for the file system, so helper
// threads do both while the run goes on with the next files: several files are flushed at once,
// each is flushed before it replaces its target, and the replacing is done strictly in the order
// the files were added. When one cannot be committed, no later one is: they are removed and
// their targets stay untouched.
class CommitQueue {
public:
    CommitQueue() = default;
    ~CommitQueue(); // replacements not committed are removed
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;

    // Queues a written replacement of target (whose source is already closed); waits while too
    // many are queued. Returns the target of the first replacement that could not be committed,
    // once: from then on everything queued, this one too, is removed.
    std::optional<std::wstring> Add(std::unique_ptr<FileSystem::ReplacementFile> file, std::wstring target);
    // Waits until everything queued is committed; the same answer as Add.
    std::optional<std::wstring> Finish();

private:
    struct Item {
        std::unique_ptr<FileSystem::ReplacementFile> file;
        std::wstring target;
        bool taken = false; // a helper is flushing it, or has
        bool flushed = false;
        bool failed = false;
    };
    // Replacements that may wait at once (open handles, temporary files), and helpers.
    static constexpr std::size_t MostWaiting = 32;
    static constexpr std::size_t Helpers = 4;

    void Help();
    // Called with the lock held by a helper that has flushed an item.
    void CommitFlushedFront(std::unique_lock<SlimMutex>& lock);
    std::optional<std::wstring> TakeFailure(); // with the lock held
    void RemoveAll(std::unique_lock<SlimMutex>& lock);

    SlimMutex mutex_;
    SlimCondition work_;    // an item to flush, or stopping
    SlimCondition changed_; // an item committed or removed
    std::deque<std::unique_ptr<Item>> items_;
    bool committing_ = false;             // a helper is putting items from the front in place
    std::optional<std::wstring> failure_; // the first target that could not be committed
    bool failed_ = false;                 // from then on, nothing more is committed
    bool stopping_ = false;
    std::vector<std::thread> helpers_; // started with the first item
};
