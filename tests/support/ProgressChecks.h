#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The progress reports of a run, (done, total) in the order they came.
using ProgressReports = std::vector<std::pair<std::size_t, std::size_t>>;

// What a user sees of a run's progress, however many reports it takes: each shows the files of
// the run as its total, done never passes the total nor goes back, and the last says all done.
// The first report that breaks this fails the test, with every report shown.
inline void ExpectProgressAsSeen(const ProgressReports& reports, std::size_t files)
{
    std::string shown;
    for (const auto& [done, total] : reports)
        shown += " " + std::to_string(done) + "/" + std::to_string(total);
    ASSERT_FALSE(reports.empty()) << "no progress shown";
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const auto [done, total] = reports[i];
        const char* fault = total != files                          ? "its total is not the files of the run"
                            : done > total                          ? "done passes the total"
                            : i > 0 && done < reports[i - 1].first ? "done goes back"
                                                                    : nullptr;
        if (fault) {
            ADD_FAILURE() << "report " << i << " (" << done << "/" << total << "): " << fault << "; " << files
                          << " files, reports:" << shown;
            return;
        }
    }
    EXPECT_EQ(std::make_pair(files, files), reports.back()) << "the last report does not say all done; reports:" << shown;
}
