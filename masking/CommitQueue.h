#pragma once
#include "core/FileSystem.h"
#include "core/ReplacementFile.h"
#include "core/SlimSync.h"
#include "core/UniqueHandle.h"
#include "core/Worker.h"
#include "masking/HelperStepHook.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Masked files on their way into their targets' places. Making, flushing and putting a
// replacement in place mostly waits for the disk and the file system, so helper threads do it
// while the run goes on with the next files: several files are written and flushed at once, each
// is flushed before it replaces its target, and the replacing is done strictly in the order the
// files were added. When one cannot be committed, no later one is: they are removed and their
// targets stay untouched. Whatever a helper's step throws is that file's failure: nothing thrown
// on a helper thread may end the process in the middle of replacing the user's files.
class CommitQueue {
public:
    // What a helper is handed for one target.
    struct Job {
        std::wstring target;
        UniqueFile source; // still open; closed right before the target is replaced
        // Either a replacement already written,
        std::unique_ptr<FileSystem::ReplacementFile> file;
        // or the whole new content, for a replacement the helper makes, keeping replaced.
        std::string content;
        FileSystem::FileBasics replaced;
        bool utf16 = false; // the text's encoding, for the failure's log line
    };
    // The first target that could not be committed, and at which step.
    struct Failure {
        std::wstring target;
        bool cannotCreate = false; // the replacement could not be made; else not written or put in place
        bool utf16 = false;
        // Set when what failed was not a file-system error: the exception's type and text.
        std::optional<std::string> exception;
    };

    explicit CommitQueue(HelperStepHook hook = {});
    ~CommitQueue(); // replacements not committed are removed
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;

    // Queues a job; waits while too many are queued. Returns the first failure, once: from then
    // on everything queued, this job too, is removed.
    std::optional<Failure> Add(Job job);
    // Waits until everything queued is committed; the same answer as Add.
    std::optional<Failure> Finish();
    // An empty buffer for a job's content, with the room of one a helper has finished with.
    std::string SpareBuffer();

private:
    struct Item {
        Job job;
        bool taken = false; // a helper is preparing it, or has
        bool done = false;  // flushed, failed, or given up by RemoveAll
        std::optional<Failure> failure;
    };
    // Jobs that may wait at once (open handles, temporary files, contents of small files), and
    // helpers.
    static constexpr std::size_t MostWaiting = 32;
    static constexpr std::size_t Helpers = 4;

    void Help();
    std::optional<Failure> Prepare(Job& job);
    // Called with the lock held by a helper that has flushed an item.
    void CommitFlushedFront(std::unique_lock<SlimMutex>& lock);
    std::optional<Failure> TakeFailure(); // with the lock held
    void RemoveAll(std::unique_lock<SlimMutex>& lock);

    const HelperStepHook hook_;
    SlimMutex mutex_;
    SlimCondition work_;    // an item to prepare, or stopping
    SlimCondition changed_; // an item flushed, committed or removed
    std::deque<std::unique_ptr<Item>> items_;
    std::vector<std::string> spare_;
    bool committing_ = false;        // a helper is putting items from the front in place
    std::optional<Failure> failure_; // the first failure, until reported
    bool failed_ = false;            // from then on, nothing more is committed
    bool stopping_ = false;
    std::deque<Worker> helpers_; // started with the first item
};
