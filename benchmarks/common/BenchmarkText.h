/*
 * Supplies the benchmarks with repeatable text and with small measuring helpers. Text is made in
 * two stages: a pool of lines is built from a fixed seed, then strings are filled from that pool
 * with a generator the caller owns, so the caller's seed and order of calls decide the result. The
 * measuring helpers stand alone and keep no state.
 */
#pragma once
// What the benchmarks share: log-like text, a clock, medians, the process's peak memory.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

constexpr double MiB = 1024.0 * 1024.0;
// The user whose name the texts carry.
constexpr const char* BenchmarkUserName = "tester";

using Clock = std::chrono::steady_clock;
inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's samples keep their order. There has to be at least one
// value, since the even case reads the element before the middle. {3, 1, 2, 10} sorts to 1, 2, 3,
// 10 and gives (2 + 3) / 2 = 2.5.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A pool of log lines: mostly ordinary ones, one in ten carrying keys of the rules, the user name
// or e-mail addresses. Always the same pool.
inline std::vector<std::string> MakeLines()
{
    std::mt19937 random(42);
    // Each position is equally likely, so repeating a choice raises its odds: INFO fills three of
    // the five level positions and comes up about 60 % of the time.
    const auto pick = [&](std::initializer_list<const char*> choices) {
        return std::string(choices.begin()[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)]);
    };
    const auto number = [&](int below) { return std::to_string(std::uniform_int_distribution<int>(0, below - 1)(random)); };
    std::vector<std::string> lines;
    for (int i = 0; i < 4096; ++i) {
        std::string line = "[2024-03-05 09:" + number(60) + ":" + number(60) + "." + number(1000) + "] [" +
                           pick({"INFO", "INFO", "INFO", "WARNING", "ERROR"}) + "] ";
        if (i % 10 == 0) {
            line += pick({"user tester opened C:\\Users\\tester\\Documents\\report.pdf",
                          "login {\"user_name\":\"tester\",\"userIp\":\"192.168.100.200\",\"access_token\":\"eyWuuKaoJkTMEjF1JxO8\"}",
                          "send to john.smith@example.com, cc jane.doe@example.org",
                          "request ip=10.0.0.17&mac=0A-0B-0C-0D-0E-0F&token=ab12cd34ef56&uuid=123e4567",
                          "<Profile><FirstName>Johnathan</FirstName><LastName>Smithers</LastName><Phone>+1 555 0100</Phone></Profile>",
                          "Account=9876543210123 JWT=eyJ0eXAiOiJKV1Qi path=/Users/tester/Library"});
        } else {
            line += pick({"render page ", "cache hit for object ", "worker finished job ", "font subset built for ",
                          "thread pool size ", "opened document handle ", "flush annotations batch "}) +
                    number(100000) + pick({" in ", " after ", " with "}) + number(1000) +
                    pick({" ms", " bytes", " objects", " retries"}) + pick({"", " (status ok)", " [module core]"});
        }
        lines.push_back(line + "\r\n");
    }
    return lines;
}

// Appends random lines of the pool until text holds units characters (UTF-16: code units).
template <typename CharT>
void AppendText(std::basic_string<CharT>& text, std::size_t units, const std::vector<std::string>& lines,
                std::mt19937& random)
{
    // The pool must not be empty, or size() - 1 would wrap around.
    std::uniform_int_distribution<std::size_t> which(0, lines.size() - 1);
    while (text.size() < units) {
        const std::string& line = lines[which(random)];
        for (const char c : line) {
            // Cuts the last line short so that text ends at exactly units, counting what it held
            // on entry.
            if (text.size() == units)
                break;
            // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended in
            // a wide string.
            text.push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
        }
    }
}

inline void PrintPeak(const char* when)
{
    // The peaks count from the start of the process and never fall, so a later call includes the
    // earlier phases.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    std::printf("  peak memory %s: working set %.1f MiB, committed %.1f MiB\n", when, counters.PeakWorkingSetSize / MiB,
                counters.PeakPagefileUsage / MiB);
}
