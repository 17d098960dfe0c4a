#pragma once
#include "core/Worker.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

// The bytes of one block of an entry's content, shared between the reader and the block's deflate.
struct BlockData {
    std::vector<unsigned char> bytes; // as many as a block holds
    std::size_t size = 0;             // of them in use
};

// Block buffers for reuse. A buffer goes back on the shelf when its last holder lets go of it,
// on whichever thread that is; the shelf holds no more buffers than were ever in use at once,
// which the one who takes them bounds. Buffers outlive the shelf's owner safely.
class BlockBuffers {
public:
    explicit BlockBuffers(std::size_t blockBytes);

    // A buffer of blockBytes bytes with a size of 0: one from the shelf, or a new one.
    std::shared_ptr<BlockData> Take();

private:
    struct Shelf;
    std::size_t blockBytes_;
    std::shared_ptr<Shelf> shelf_;
};

// One piece of a raw deflate stream, deflated on its own, without the block before it as a
// dictionary. Ended on a byte boundary with an empty stored block (or, the last one, with the
// stream's end), the pieces' outputs laid end to end make one valid deflate stream.
struct DeflateBlock {
    // Set by the owner before DeflatePool::Submit, left alone until DeflatePool::Wait returns.
    std::shared_ptr<const BlockData> data; // what the block deflates
    bool last = false;                     // ends the stream

    // Set by the pool.
    std::vector<unsigned char> output; // grows to what the block needs, and is kept for reuse
    std::size_t produced = 0;          // bytes of output
    std::uint32_t crc = 0;             // CRC-32 of the data

private:
    friend class DeflatePool;
    bool done_ = false; // guarded by the pool's lock
    std::exception_ptr error_;
};

// Worker threads, each with its own compressor, that deflate blocks at zlib's default level. The
// threads start with the first block and are stopped and joined by the destructor; blocks not yet
// taken are then left as they are. A submitted block must outlive the pool or be waited for.
class DeflatePool {
public:
    // threads: at least one is started.
    explicit DeflatePool(unsigned threads);
    ~DeflatePool();
    DeflatePool(const DeflatePool&) = delete;
    DeflatePool& operator=(const DeflatePool&) = delete;

    void Submit(DeflateBlock& block);
    // Until the block is deflated; throws what deflating it threw (compressor failures as
    // std::runtime_error).
    void Wait(DeflateBlock& block);

private:
    class Deflater;

    void Work(Deflater& deflater);
    void Start();

    const unsigned threadCount_;
    std::mutex mutex_;
    std::condition_variable work_;     // a block waiting, or stopping
    std::condition_variable finished_; // a block done
    std::deque<DeflateBlock*> waiting_;
    bool stopping_ = false;
    std::exception_ptr workerFailure_; // a worker ended outside any block: no block is safe to wait for
    std::vector<std::unique_ptr<Deflater>> deflaters_;
    std::deque<Worker> threads_; // started with the first block
};
