#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One piece of a raw deflate stream, deflated on its own. Primed with the bytes that came before
// it as the dictionary, and ended with a sync flush (or, the last one, the stream's end), the
// pieces' outputs laid end to end make one valid deflate stream.
struct DeflateBlock {
    // Set by the owner before DeflatePool::Submit, left alone until DeflatePool::Wait returns.
    std::vector<unsigned char> input; // the dictionary, then the data
    std::size_t dictionary = 0;       // bytes of it at the front of input (at most 32 KiB are used)
    std::size_t size = 0;             // bytes of data after the dictionary
    bool last = false;                // ends the stream

    // Set by the pool.
    std::vector<unsigned char> output; // grows to what the block needs, and is kept for reuse
    std::size_t produced = 0;          // bytes of output
    std::uint32_t crc = 0;             // CRC-32 of the data

private:
    friend class DeflatePool;
    bool done_ = false; // guarded by the pool's lock
    std::exception_ptr error_;
};

// Worker threads, each with its own zlib state, that deflate blocks at zlib's default level. The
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
    // Until the block is deflated; throws what deflating it threw (zlib failures as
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
    std::vector<std::thread> threads_; // started with the first block
};
