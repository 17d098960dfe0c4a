// Speed of the log collection, printed (never asserted): CollectLogs over a planted tree of about
// 2,000 files and 500 MiB spread over the product's log places, against the system's own
// "xcopy /E /I /Y" of the same trees under the same Wine, as a ratio (goal: at most 1.1).
//
// logs_benchmark.exe [--rounds N]
//   --rounds N  timed runs of each side, alternating; the best of each is compared (default 3)
//
// The stand-in product is installed for the run and everything planted or copied is removed at
// the end, as are the registry values the run sets.
#include "app/run/OutputManifest.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/ReplacementFile.h"
#include "core/ShellFolders.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "logs/LogFileManager.h"
#include "product/GetProductRegInfo.h"
#include "tests/support/StandInProduct.h"
#include "tests/support/Xcopy.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Files of one log place: count files of size bytes, spread over `subfolders` subfolders (0: all
// directly in the folder), named <stem><i><extension>.
struct PlantedGroup {
    std::wstring folder;
    unsigned count;
    std::uint64_t size;
    unsigned subfolders;
    std::wstring stem;
    std::wstring extension;
};

// One xcopy of a place: the whole tree (/E) or only the files directly in it.
struct CopyJob {
    std::wstring source;
    bool tree;
};

// Writes the planted files from one block prepared in advance, so planting costs little besides
// the writing, and keeps the totals that the report and the throughput figure use.
class Planter {
public:
    Planter() : block_(MiB, '\0')
    {
        for (std::size_t i = 0; i < block_.size(); ++i)
            block_[i] = static_cast<char>("0123456789abcdef INFO WARNING ERROR\r\n"[i % 38]);
    }

    void Plant(const PlantedGroup& group)
    {
        for (unsigned i = 0; i < group.count; ++i) {
            std::wstring folder = group.folder;
            // Deals the files out in turn: 500 files over 10 subfolders put 50 in each, with
            // number 23 in part3.
            if (group.subfolders > 0)
                folder += L"\\part" + std::to_wstring(i % group.subfolders);
            PlantFile(folder + L"\\" + group.stem + std::to_wstring(i) + group.extension, group.size);
        }
    }

    void PlantFile(const std::wstring& path, std::uint64_t size)
    {
        FileSystem::MakeDirectories(path.substr(0, path.find_last_of(L'\\')));
        FileSystem::ReplacementFile file(path);
        // Repeats the block until the size is reached: 25 MiB takes 25 writes, 100 KiB a single
        // shorter one.
        for (std::uint64_t left = size; left > 0;) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_.size()));
            file.write(block_.data(), piece);
            left -= piece;
        }
        file.commit();
        // Counted only after the commit, so a file whose writing throws is not in the totals.
        ++files;
        bytes += size;
    }

    unsigned files = 0;
    std::uint64_t bytes = 0;

private:
    std::string block_;
};

// Runs the jobs one after another and gives the time for all of them, process starts included.
// Each job gets a numbered folder of its own, so files of the same name from two places do not
// overwrite each other.
double TimeXcopy(const std::vector<CopyJob>& jobs, const std::wstring& destination)
{
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::wstring target = destination + L"\\" + std::to_wstring(i);
        // /I makes xcopy take the missing target as a folder and /Y overwrites without a prompt; a
        // question on either would leave the run waiting for an answer. /Q leaves out the file
        // names, so printing them is not part of the time.
        RunXcopy(L"\"" + jobs[i].source + L"\\*\" \"" + target + L"\" " + (jobs[i].tree ? L"/E " : L"") + L"/I /Y /Q");
    }
    return SecondsSince(start);
}

// A removal that fails with the file system's own error is reported and passed over, so one
// stubborn file does not stop the rest of a cleanup. Other exceptions go on to the caller.
void RemoveQuietly(const std::wstring& path)
{
    try {
        FileSystem::RemoveTree(path);
    } catch (const FileSystem::Error& error) {
        std::fprintf(stderr, "left behind: %s\n", error.what());
    }
}

// What a determinate progress bar would cost first: a walk of every row's place that lists its
// files (and, for a whole folder, its subfolders, links not followed) without copying anything.
std::size_t CountFilesOfTheRows(LogFileManager& manager)
{
    std::size_t files = 0;
    // A lambda held in an auto variable cannot name itself in its own body, so it is handed to
    // itself as the last argument in order to recurse.
    const auto walk = [&files](const std::wstring& folder, bool tree, const auto& self) -> void {
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
            const FileSystem::Type type = FileSystem::StatusOf(entry);
            if (type == FileSystem::Type::Regular)
                ++files;
            else if (tree && type == FileSystem::Type::Directory && !entry.isLink())
                self(entry.path, tree, self);
        }
    };
    for (const LogSource& row : manager.BuildLogSources()) {
        if (row.kind == SingleFile) {
            files += FileSystem::Exists(row.path) ? 1 : 0;
            continue;
        }
        // For a row chosen by name part, the path ends in that part rather than in a folder, so it
        // is cut at the last backslash. The walk then counts every regular file in the folder,
        // whether its name matches or not.
        const std::wstring folder = row.kind == FilesByNamePart ? row.path.substr(0, row.path.find_last_of(L'\\'))
                                                                : row.path;
        // A row whose folder does not exist adds nothing. Only whole-folder and macro rows go down
        // into subfolders.
        if (FileSystem::IsDirectory(folder))
            walk(folder, row.kind == WholeFolder || row.kind == MacroFolder, walk);
    }
    return files;
}

// Prepares the places, plants the files, then times the contenders in rounds and prints the best
// of each. The order matters: the log is set up first, the wipe comes before the planting, and the
// registry value is written after the wipe, which deletes a registry tree.
int Run(unsigned rounds)
{
    // The tool log lives in the output folder, as in the dialog; set before anything logs, since
    // lines written before that go to the root of the drive.
    for (const int csidl : {CSIDL_DESKTOP, CSIDL_APPDATA, CSIDL_PERSONAL}) {
        // The paths below are built from these folders, and many are later removed as whole trees.
        // An empty one would turn them into paths at the root of the drive.
        if (ShellFolderPath(csidl).empty())
            throw std::runtime_error("shell folder not available");
    }
    const std::wstring output = ShellFolderPath(CSIDL_DESKTOP) + L"\\KelvoExtractInfo";
    ToolLog::instance().configure(output);
    ToolLog::instance().close();

    StandInProduct product(StandInVariant::Editor64Evergreen);
    GetProductRegInfo regInfo;
    ProductInfo info;
    if (regInfo.GetProductInfo(info) != Success)
        throw std::runtime_error("the stand-in product is not readable");

    const std::wstring roamingAppData = ShellFolderPath(CSIDL_APPDATA);
    // Cuts the last component, so that a path ending in AppData\Roaming gives AppData, the parent
    // of both the Local and the Roaming places below.
    const std::wstring appData = roamingAppData.substr(0, roamingAppData.find_last_of(L'\\'));
    const std::wstring desktop = ShellFolderPath(CSIDL_DESKTOP);
    const std::wstring local = appData + L"\\Local\\Kelvo PDF Editor";
    const std::wstring vendor = appData + L"\\Roaming\\Kelvo Software";
    const std::wstring roaming = vendor + L"\\Evergreen\\Kelvo PDF Editor";
    const std::wstring temp = appData + L"\\Local\\Temp";
    const std::wstring programData = L"C:\\ProgramData\\Kelvo Software";
    const std::wstring service = programData + L"\\Kelvo PDF Editor\\Kelvo Service\\Log";
    const std::wstring msipc = appData + L"\\Local\\Microsoft\\MSIPC";
    const std::wstring flowbench = ShellFolderPath(CSIDL_PERSONAL) + L"\\Flowbench Logs";
    const std::wstring xcopyOutput = ShellFolderPath(CSIDL_PERSONAL) + L"\\xcopy of the log places";
    const std::wstring versionKey = regInfo.GetVersionKeyPath() + L"\\plugins\\Flowbench";
    // These trees go as a whole, whoever made their content, and the wipe also empties the user's
    // Temp folder and deletes a registry tree. The benchmark therefore needs a profile that can
    // spare all of that. A new place outside these trees has to be added here, or its files stay
    // behind.
    const std::wstring placesToWipe[] = {local, vendor, msipc, programData, output, xcopyOutput, flowbench,
                                         temp + L"\\KelPrint", ShellFolderPath(CSIDL_PERSONAL) + L"\\empty log place"};
    const auto wipe = [&] {
        // The log file lies in the output folder, one of the places to wipe, and Windows does not
        // normally remove a file that is still open.
        ToolLog::instance().close();
        for (const std::wstring& place : placesToWipe)
            RemoveQuietly(place);
        // The desktop itself must stay, so its planted files are removed by name.
        for (const wchar_t* name : {L"Tagwise.Log", L"Quillmark.Log", L"Glancer.log"})
            RemoveQuietly(desktop + L"\\" + name);
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(temp))
            RemoveQuietly(entry.path);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Kelvo Software");
    };
    // Clears what an interrupted run may have left, which would otherwise be collected and copied
    // along without being in the planted totals.
    wipe();

    const std::vector<PlantedGroup> groups = {
        {local + L"\\glog", 500, 100 * KiB, 10, L"trace", L".log"},
        {local + L"\\glog\\large", 3, 25 * MiB, 0, L"heap", L".bin"},
        {vendor + L"\\AIP\\mip", 200, 64 * KiB, 4, L"mip", L".log"},
        {vendor + L"\\Evergreen\\AIP", 100, 64 * KiB, 0, L"aip", L".log"},
        {vendor + L"\\Evergreen\\Kelvo PDF Creator\\Composer-Log", 100, 128 * KiB, 2, L"composer", L".log"},
        {roaming + L"\\CaptureLog", 50, 1 * MiB, 0, L"capture", L".log"},
        {msipc + L"\\Logs", 50, 64 * KiB, 0, L"msipc", L".ipclog"},
        {roaming + L"\\Log", 400, 100 * KiB, 8, L"editor", L".log"},
        {roaming + L"\\Log\\large", 2, 50 * MiB, 0, L"session", L".log"},
        {local, 100, 256 * KiB, 0, L"editor", L".log"},
        {local, 4, 20 * MiB, 0, L"crash", L".dmp"},
        {service, 100, 64 * KiB, 0, L"update", L".txt"},
        {product.installPath() + L"Kelvo Service", 50, 64 * KiB, 0, L"service", L".txt"},
        {temp + L"\\KelPrint", 100, 64 * KiB, 0, L"print", L".log"},
        {temp, 100, 128 * KiB, 0, L"Kelvo_PDF_Editor_", L".log"},
        {roaming + L"\\macros", 100, 16 * KiB, 2, L"macro", L".macro"},
        {flowbench, 100, 64 * KiB, 0, L"flow", L".log"},
    };
    // The jobs have to cover the same places as the collection, or the ratio compares different
    // work; a group planted somewhere new needs its job here. A place is copied without its
    // subfolders where these have a job of their own, as glog has below the local folder and
    // KelPrint below Temp. The desktop must not be copied as a tree, because the output folder
    // with the finished collection lies on it.
    const std::vector<CopyJob> jobs = {
        {local + L"\\glog", true},
        {vendor + L"\\AIP\\mip", true},
        {vendor + L"\\Evergreen\\AIP", true},
        {vendor + L"\\Evergreen\\Kelvo PDF Creator\\Composer-Log", true},
        {roaming + L"\\CaptureLog", true},
        {msipc + L"\\Logs", true},
        {roaming + L"\\Log", true},
        {local, false},
        {service, false},
        {product.installPath() + L"Kelvo Service", false},
        {temp + L"\\KelPrint", false},
        {temp, false},
        {roaming + L"\\macros", true},
        {flowbench, false},
        {roaming + L"\\RiVurUred", false},
        {desktop, false},
    };

    Planter planter;
    for (const PlantedGroup& group : groups)
        planter.Plant(group);
    // The single-file rows.
    for (const wchar_t* name : {L"\\Tagwise.Log", L"\\Quillmark.Log", L"\\Glancer.log"})
        planter.PlantFile(desktop + name, 10 * MiB);
    // With these the plan comes to 2,065 files and 523.7 MiB: 2,059 files and 488.2 MiB from the
    // groups, six files and 35.5 MiB planted singly.
    planter.PlantFile(roaming + L"\\RiVurUred\\rivurured.log", 5 * MiB);
    planter.PlantFile(temp + L"\\log.txt", 256 * KiB);
    planter.PlantFile(temp + L"\\install_steps.log", 256 * KiB);

    UniqueKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, versionKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr);
    // The size of a REG_SZ value is given in bytes and includes the terminating null, hence the
    // one added: a path of 10 characters is stored as 22 bytes.
    RegSetValueExW(key.get(), L"LogPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(flowbench.c_str()),
                   static_cast<DWORD>((flowbench.size() + 1) * sizeof(wchar_t)));
    key.reset();

    std::printf("planted: %u files, %.1f MiB over %zu log places\n", planter.files,
                static_cast<double>(planter.bytes) / MiB, jobs.size());

    LogFileManager manager(&regInfo, RunningUserProfile());
    manager.SetSavePath(output);
    // Starting values larger than any real time, so the first round replaces them. wmain asks for
    // at least one round, so the ratios at the end rest on measured times.
    double bestCollect = 1e300;
    double bestXcopy = 1e300;
    double xcopyStarts = 1e300;
    double bestCount = 1e300;
    double bestWithManifest = 1e300;
    const std::wstring emptySource = ShellFolderPath(CSIDL_PERSONAL) + L"\\empty log place";
    FileSystem::MakeDirectories(emptySource);
    // As many jobs as the real list has, all on one empty folder, so that their time is nearly all
    // process start-up.
    const std::vector<CopyJob> emptyJobs(jobs.size(), CopyJob{emptySource, true});
    for (unsigned round = 1; round <= rounds; ++round) {
        // The log is closed before its folder is removed and set up again afterwards. The clock
        // starts only then, so clearing the previous result is not timed and each collection
        // writes into a fresh folder.
        ToolLog::instance().close();
        RemoveQuietly(output);
        ToolLog::instance().configure(output);
        Clock::time_point start = Clock::now();
        const ErrorCode result = manager.CollectLogs();
        // Taken before the log is closed and the result checked, so neither is part of the time.
        const double collect = SecondsSince(start);
        ToolLog::instance().close();
        if (result != Success)
            throw std::runtime_error("CollectLogs failed: " + std::to_string(result));

        // The same collection as a run of the tool makes it: with its record of every file and the
        // manifest written from it.
        ToolLog::instance().close();
        RemoveQuietly(output);
        ToolLog::instance().configure(output);
        start = Clock::now();
        CollectedFiles collected;
        if (manager.CollectLogs(ProgressReport(), &collected) != Success)
            throw std::runtime_error("CollectLogs with its record failed");
        OutputManifest manifest;
        manifest.Describe(output, manager.UserName());
        manifest.RecordCollection(collected, {});
        manifest.Write();
        // Covers the manifest as well as the collection, so the difference from the plain run is
        // the cost of both the record and the manifest.
        const double withManifest = SecondsSince(start);
        ToolLog::instance().close();
        bestWithManifest = std::min(bestWithManifest, withManifest);

        // By now the collections of this round have been through the same folders, so the count
        // probably finds much of their data in the system's cache.
        start = Clock::now();
        const std::size_t counted = CountFilesOfTheRows(manager);
        const double count = SecondsSince(start);
        bestCount = std::min(bestCount, count);

        // Without this, the second and later rounds would overwrite existing files, which is
        // different work from creating them. It also removes the targets of the empty runs, which
        // lie inside this folder.
        RemoveQuietly(xcopyOutput);
        FileSystem::MakeDirectories(xcopyOutput);
        const double xcopy = TimeXcopy(jobs, xcopyOutput);
        // What starting xcopy costs: the same number of runs over empty folders.
        const double starts = TimeXcopy(emptyJobs, xcopyOutput + L"\\empty");
        std::printf("round %u: CollectLogs %.3f s, with its record and the manifest %.3f s, counting its %zu files "
                    "first %.3f s, xcopy %.3f s (of which starting it %.3f s)\n",
                    round, collect, withManifest, counted, count, xcopy, starts);
        // Other activity on the machine only adds time, so the smallest value is the closest to
        // the real cost. The minima are kept separately and may come from different rounds.
        bestCollect = std::min(bestCollect, collect);
        bestXcopy = std::min(bestXcopy, xcopy);
        xcopyStarts = std::min(xcopyStarts, starts);
    }

    std::printf("best CollectLogs: %.3f s (%.1f MiB/s)\n", bestCollect,
                static_cast<double>(planter.bytes) / MiB / bestCollect);
    std::printf("best xcopy /E /I /Y: %.3f s in %zu runs; best start-up of as many runs: %.3f s\n", bestXcopy,
                jobs.size(), xcopyStarts);
    // Below 1 the collection is the faster one: 2.2 s against 2.0 s for xcopy gives 1.10, just at
    // the goal.
    std::printf("ratio CollectLogs / xcopy: %.2f (goal <= 1.10)\n", bestCollect / bestXcopy);
    // The two minima are measured separately, so their difference could come out at zero or below;
    // the floor keeps the divisor positive. With 2.2 s for the collection, 2.5 s for xcopy and 0.5
    // s of start-up, the ratio is 2.2 / 2.0 = 1.10.
    std::printf("ratio without xcopy's start-up: %.2f\n", bestCollect / std::max(1e-9, bestXcopy - xcopyStarts));
    std::printf("with the record of every file and manifest.json: %.3f s, ratio %.3f (goal <= 1.05)\n",
                bestWithManifest, bestWithManifest / bestCollect);
    std::printf("counting the files first (for a determinate progress bar) would add %.3f s, %.1f%% of CollectLogs\n",
                bestCount, 100.0 * bestCount / bestCollect);

    wipe();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    unsigned rounds = 3;
    // Options are read as pairs of name and value. A last argument without a partner is passed
    // over, as is a pair with another name.
    for (int i = 1; i + 1 < argc; i += 2) {
        // wcstol gives 0 for text that is not a number, and the lower bound turns that, zero and
        // negative values into one round.
        if (std::wcscmp(argv[i], L"--rounds") == 0)
            rounds = static_cast<unsigned>(std::max(1L, std::wcstol(argv[i + 1], nullptr, 10)));
    }
    try {
        return Run(rounds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
