/*
 * Builds shell command lines for unzip and python3, runs them through RunUnixCapturing and turns
 * exit codes and printed text into results. CheckArchive runs both readers on one archive at the
 * same time, and ExpectBothReadersAccept puts the gtest expectations on top.
 */
#include "tests/support/ZipChecks.h"

#include "core/TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <sstream>

namespace {

std::wstring Quoted(const std::wstring& windowsPath)
{
    return Utf8ToWide(ShellQuoted(UnixPathOf(windowsPath)));
}

// Without a UTF-8 locale unzip would spell non-ASCII names as "#U00fc" escapes.
constexpr unsigned TimeoutSeconds = 240;

constexpr wchar_t Utf8Locale[] = L"LC_ALL=C.UTF-8 PYTHONIOENCODING=utf-8 ";

// One line per entry, tab separated, then "intact" or the first damaged entry's name.
constexpr wchar_t PythonReader[] = LR"(/usr/bin/python3 - "$archive" <<'END'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print("%s\t%d\t%d\t%04d-%02d-%02d %02d:%02d:%02d" % ((i.filename, i.file_size, i.compress_type) + i.date_time))
    bad = z.testzip()
print("intact" if bad is None else "damaged: " + bad)
END)";

} // namespace

UnixRun InfoZipTest(const std::wstring& archive)
{
    return RunUnixCapturing(std::wstring(Utf8Locale) + L"/usr/bin/unzip -tq " + Quoted(archive), TimeoutSeconds);
}

UnixRun InfoZipExtract(const std::wstring& archive, const std::wstring& folder)
{
    return RunUnixCapturing(std::wstring(Utf8Locale) + L"/usr/bin/unzip -q " + Quoted(archive) + L" -d " +
                            Quoted(folder), TimeoutSeconds);
}

PythonZipReport ReadWithPython(const std::wstring& archive)
{
    // The assignment needs its own line: the shell expands "$archive" before it applies
    // assignments that stand in front of a command.
    const UnixRun run =
        RunUnixCapturing(L"archive=" + Quoted(archive) + L"\n" + Utf8Locale + PythonReader, TimeoutSeconds);
    PythonZipReport report;
    report.output = run.output;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line == "intact") {
            // The word alone is not enough; Python must also have exited with 0.
            report.intact = run.exitCode == 0;
            continue;
        }
        std::istringstream fields(line);
        ZipEntryInfo entry;
        std::string size, method;
        // A line "a.txt", "5", "8", "2024-01-02 03:04:06" joined by tabs gives size 5 and method
        // 8. Lines with fewer than three tabs, such as "damaged: a.txt", add no entry and remain
        // only in report.output.
        if (std::getline(fields, entry.name, '\t') && std::getline(fields, size, '\t') &&
            std::getline(fields, method, '\t') && std::getline(fields, entry.modified)) {
            entry.size = std::stoull(size);
            entry.method = std::stoi(method);
            report.entries.push_back(entry);
        }
    }
    return report;
}

ArchiveCheck CheckArchive(const std::wstring& archive)
{
    // Capturing by reference holds even if ReadWithPython throws, since the future's destructor
    // waits for the task.
    std::future<UnixRun> infoZip = std::async(std::launch::async, [&archive] { return InfoZipTest(archive); });
    ArchiveCheck check;
    check.python = ReadWithPython(archive);
    check.infoZip = infoZip.get();
    return check;
}

std::vector<std::string> SortedNames(const std::vector<ZipEntryInfo>& entries)
{
    std::vector<std::string> names;
    for (const ZipEntryInfo& entry : entries)
        names.push_back(entry.name);
    // Sorts by UTF-8 bytes, so "Z" comes before "a"; duplicate names are kept.
    std::sort(names.begin(), names.end());
    return names;
}

PythonZipReport ExpectBothReadersAccept(const std::wstring& archive)
{
    ArchiveCheck check = CheckArchive(archive);
    // EXPECT rather than ASSERT lets both readers report and the function still return its value.
    EXPECT_EQ(check.infoZip.exitCode, 0) << check.infoZip.output;
    EXPECT_TRUE(check.python.intact) << check.python.output.substr(0, 2000);
    return std::move(check.python);
}
