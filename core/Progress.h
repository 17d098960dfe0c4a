#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

// How far a long run is: `done` of `total` items (files), reported as the run goes.
using ProgressReport = std::function<void(std::size_t done, std::size_t total)>;

// The files of a run whose progress is shown: a first pass counts them (or their total is known
// beforehand), then each file that is finished is reported as done of that total. Without a
// report nothing is counted or reported.
class ProgressTally {
public:
    explicit ProgressTally(ProgressReport report = ProgressReport()) : report_(std::move(report)) {}

    bool shown() const { return static_cast<bool>(report_); }

    void Add(std::size_t files = 1) { total_ += files; }
    // Without a counting pass, the total known beforehand: 0 of it.
    void Begin(std::size_t total)
    {
        Add(total);
        EndCounting();
    }
    // The end of the first pass: 0 of the total.
    void EndCounting()
    {
        if (report_)
            report_(0, total_);
    }
    void Done()
    {
        ++done_;
        if (report_)
            report_(std::min(done_, total_), total_);
    }
    // The end of the run: files that came or went meanwhile do not leave it short.
    void Finish()
    {
        if (report_)
            report_(total_, total_);
    }

private:
    ProgressReport report_;
    std::size_t total_ = 0;
    std::size_t done_ = 0;
};
