#pragma once
#include "tests/support/UnixLink.h"

#include <cstdint>
#include <string>
#include <vector>

// An archive as the machine's own unzip tools see it, run natively: Info-ZIP unzip and Python's
// zipfile. Names are UTF-8 throughout. Reading a 4 GiB entry takes each of them about half a
// minute here, so they are given minutes.

// unzip -t: every entry read and its CRC checked; exit code 0 when all is well.
UnixRun InfoZipTest(const std::wstring& archive);
// unzip -d folder: extracts the whole archive, names decoded as UTF-8.
UnixRun InfoZipExtract(const std::wstring& archive, const std::wstring& folder);

struct ZipEntryInfo {
    std::string name;
    std::uint64_t size = 0;
    int method = -1;
    std::string modified; // "YYYY-MM-DD hh:mm:ss", as the archive's DOS time says
};
struct PythonZipReport {
    bool intact = false; // opened, and every entry's data matched its CRC (testzip)
    std::vector<ZipEntryInfo> entries;
    std::string output;  // what Python printed, for failure messages
};
PythonZipReport ReadWithPython(const std::wstring& archive);

// Both readers at once (each reads every entry, which takes a while for a large archive).
struct ArchiveCheck {
    UnixRun infoZip;        // unzip -t
    PythonZipReport python;
};
ArchiveCheck CheckArchive(const std::wstring& archive);
// CheckArchive with the test's expectations that both readers accept the archive (gtest failures
// otherwise); returns what Python read.
PythonZipReport ExpectBothReadersAccept(const std::wstring& archive);

// The names of the entries, sorted.
std::vector<std::string> SortedNames(const std::vector<ZipEntryInfo>& entries);
