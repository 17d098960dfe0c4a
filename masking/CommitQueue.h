#pragma once
#include "core/FileSystem.h"
#include "masking/SlimSync.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Written replacement files on their way into their targets' places. Flushing a file to disk
// mostly waits for the disk, so a few helper threads flush several at once while the run goes on
// with the next files; each file is still flushed before it replaces its target, and the
// replacing is done on the caller's thread strictly in the order the files were added. When one
// cannot be committed, no later one is: they are removed and their targets stay untouched.
class CommitQueue {
public:
    CommitQueue() = default;
    ~CommitQueue(); // replacements not committed are removed
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;

    // Queues a written replacement of target (whose source is already closed) and commits those
    // ahead of it that are flushed. Returns the target of the first replacement that could not be
    // committed; from then on everything queued is removed.
    std::optional<std::wstring> Add(std::unique_ptr<FileSystem::ReplacementFile> file, std::wstring target);
    // Commits everything queued, waiting for the flushes; the same answer as Add.
    std::optional<std::wstring> Finish();

private:
    struct Item {
        std::unique_ptr<FileSystem::ReplacementFile> file;
        std::wstring target;
        bool taken = false; // a helper is flushing it, or has
        bool done = false;
        bool failed = false;
    };
    // Replacements that may wait at once (open handles, temporary files), and helpers.
    static constexpr std::size_t MostWaiting = 32;
    static constexpr std::size_t Helpers = 4;

    void Help();
    std::optional<std::wstring> CommitFront(bool wait, std::size_t leaveWaiting);
    void RemoveAll();

    SlimMutex mutex_;
    SlimCondition work_;    // an item to flush, or stopping
    SlimCondition flushed_; // an item is done
    std::deque<std::unique_ptr<Item>> items_;
    bool stopping_ = false;
    std::vector<std::thread> helpers_; // started with the first item
};
