#include "archive/DeflatePool.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t DictionaryLimit = 32 * 1024; // deflate's window

} // namespace

// zlib's deflate state for raw deflate (the zip entry carries its own CRC), reset for each block.
class DeflatePool::Deflater {
public:
    Deflater()
    {
        if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib: cannot start deflate");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void Deflate(DeflateBlock& block)
    {
        Check("deflateReset", deflateReset(&stream_));
        if (block.previous) {
            const BlockData& previous = *block.previous;
            const std::size_t dictionary = std::min(previous.size, DictionaryLimit);
            if (dictionary > 0)
                Check("deflateSetDictionary",
                      deflateSetDictionary(&stream_, previous.bytes.data() + previous.size - dictionary,
                                           static_cast<uInt>(dictionary)));
            block.previous.reset(); // zlib holds its own copy now: the buffer may be reused
        }
        const BlockData& input = *block.data;
        const unsigned char* data = input.bytes.data();
        block.crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(input.size)));

        // The bound holds for Z_FINISH; a sync flush adds a few bytes, so the loop may grow it.
        const std::size_t bound = deflateBound(&stream_, static_cast<uLong>(input.size)) + 64;
        if (block.output.size() < bound)
            block.output.resize(bound);
        const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
        stream_.next_in = data;
        stream_.avail_in = static_cast<uInt>(input.size);
        block.produced = 0;
        for (;;) {
            stream_.next_out = block.output.data() + block.produced;
            stream_.avail_out = static_cast<uInt>(block.output.size() - block.produced);
            const int result = deflate(&stream_, flush);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                Fail("deflate", result);
            block.produced = block.output.size() - stream_.avail_out;
            if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_out != 0)
                break;
            block.output.resize(block.output.size() * 2);
        }
    }

private:
    void Check(const char* what, int code) const
    {
        if (code != Z_OK)
            Fail(what, code);
    }

    [[noreturn]] void Fail(const char* what, int code) const
    {
        throw std::runtime_error(std::string("zlib: ") + what + " failed with " + std::to_string(code) +
                                 (stream_.msg ? std::string(": ") + stream_.msg : std::string()));
    }

    z_stream stream_{};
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
