#include "archive/DeflatePool.h"

#include "archive/DeflateStreamJoin.h"

#include <libdeflate.h>

#include <algorithm>
#include <stdexcept>

namespace {

// zlib's default level: libdeflate's is faster at it and packs as small or smaller.
constexpr int Level = 6;

} // namespace

// A libdeflate compressor, which keeps its match finder between blocks. Each block becomes a whole
// raw deflate stream (the zip entry carries its own CRC); all but the entry's last are left open
// to be followed by the next.
class DeflatePool::Deflater {
public:
    Deflater() : compressor_(libdeflate_alloc_compressor(Level))
    {
        if (!compressor_)
            throw std::runtime_error("libdeflate: cannot start deflate");
    }
    ~Deflater() { libdeflate_free_compressor(compressor_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void Deflate(DeflateBlock& block)
    {
        const BlockData& input = *block.data;
        const unsigned char* data = input.bytes.data();
        block.crc = libdeflate_crc32(0, data, input.size);
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, input.size) + JoinTailBytes;
        if (block.output.size() < bound)
            block.output.resize(bound);
        block.produced = libdeflate_deflate_compress(compressor_, data, input.size, block.output.data(), bound);
        if (block.produced == 0)
            throw std::runtime_error("libdeflate: a block's output exceeded its bound");
        if (!block.last)
            block.produced = LeaveDeflateStreamOpen(block.output.data(), block.produced);
    }

private:
    libdeflate_compressor* compressor_;
};

struct BlockBuffers::Shelf {
    std::mutex mutex;
    std::vector<std::unique_ptr<BlockData>> free;
};

BlockBuffers::BlockBuffers(std::size_t blockBytes) : blockBytes_(blockBytes), shelf_(std::make_shared<Shelf>()) {}

std::shared_ptr<BlockData> BlockBuffers::Take()
{
    std::unique_ptr<BlockData> buffer;
    {
        std::lock_guard<std::mutex> lock(shelf_->mutex);
        if (!shelf_->free.empty()) {
            buffer = std::move(shelf_->free.back());
            shelf_->free.pop_back();
        }
    }
    if (!buffer) {
        buffer = std::make_unique<BlockData>();
        buffer->bytes.resize(blockBytes_);
    }
    buffer->size = 0;
    // The shelf is held by each buffer out, so it is there to take it back whoever lets go last.
    std::shared_ptr<BlockData> taken(buffer.get(), [shelf = shelf_](BlockData* returned) {
        std::unique_ptr<BlockData> owned(returned);
        try {
            std::lock_guard<std::mutex> lock(shelf->mutex);
            shelf->free.push_back(std::move(owned));
        } catch (...) {
            // No room on the shelf: the buffer is freed instead.
        }
    });
    buffer.release();
    return taken;
}

DeflatePool::DeflatePool(unsigned threads) : threadCount_(std::max(threads, 1u)) {}

DeflatePool::~DeflatePool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    // Work() hands its own failures to Wait(): nothing is left for a join to throw.
    threads_.clear();
}

void DeflatePool::Start()
{
    // Each state made here, where a failure reaches the caller; a thread that cannot start leaves
    // those started to the destructor.
    deflaters_.reserve(threadCount_);
    while (threads_.size() < threadCount_) {
        deflaters_.push_back(std::make_unique<Deflater>());
        Deflater& deflater = *deflaters_.back();
        threads_.emplace_back([this, &deflater] { Work(deflater); });
    }
}

void DeflatePool::Submit(DeflateBlock& block)
{
    if (threads_.size() < threadCount_)
        Start();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        block.done_ = false;
        block.error_ = nullptr;
        waiting_.push_back(&block);
    }
    work_.notify_one();
}

void DeflatePool::Wait(DeflateBlock& block)
{
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return block.done_ || workerFailure_; });
    if (block.done_ && block.error_)
        std::rethrow_exception(block.error_);
    if (!block.done_)
        std::rethrow_exception(workerFailure_);
}

void DeflatePool::Work(Deflater& deflater)
{
    try {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            DeflateBlock& block = *waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            std::exception_ptr error;
            try {
                deflater.Deflate(block);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            block.error_ = error;
            block.done_ = true;
            finished_.notify_all();
        }
    } catch (...) {
        // Only the lock itself can fail here; whoever waits is told rather than left waiting.
        try {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!workerFailure_)
                workerFailure_ = std::current_exception();
            finished_.notify_all();
        } catch (...) {
        }
    }
}
