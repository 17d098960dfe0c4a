#pragma once
#include <exception>
#include <thread>
#include <utility>

// A thread that runs one body, and whatever the body throws stays on it: caught when the body
// ends and thrown again by Join() on the thread that waits, so nothing ever escapes a thread (which
// would end the process). Not movable: the thread refers to its owner. A worker started later, or
// not at all, is a std::optional<Worker> (emplace); several are a std::deque<Worker>.
// Portable: the zip archive's native build uses it too.
class Worker {
public:
    // Starts the thread; throws std::system_error when no thread can be had (nothing runs then).
    template <typename Body>
    explicit Worker(Body body) : thread_([this, body = std::move(body)]() mutable { Run(body); })
    {
    }
    // Waits for the body to end; what it threw and Join() did not collect is dropped here, since a
    // destructor cannot pass it on. Owners whose bodies keep their own failures rely on this.
    ~Worker()
    {
        if (thread_.joinable())
            thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Waits for the body to end, then throws what it threw (once).
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    template <typename Body>
    void Run(Body& body) noexcept
    {
        try {
            body();
        } catch (...) {
            failure_ = std::current_exception(); // read only after the thread is joined
        }
    }

    std::exception_ptr failure_; // before thread_: set up before the thread can use it
    std::thread thread_;
};
