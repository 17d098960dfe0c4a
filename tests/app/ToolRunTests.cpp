// One run of the tool without a window: what it collects and what it then clears, as both faces
// call it. The stand-in product is installed and its log places planted (LogPlaces).
#include "app/run/ToolRun.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/PathText.h"
#include "core/SystemErrorText.h"
#include "core/TextConversion.h"
#include "logs/HiddenUserName.h"
#include "product/GetProductRegInfo.h"
#include "tests/logs/LogPlaces.h"
#include "tests/support/HeldFile.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/RequiredCapability.h"
#include "tests/support/SmallFileSystem.h"

#include <nlohmann/json.hpp>

#include <regex>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <random>
#include <set>

namespace {

// What a face would be told, and a hook into the moment a step begins.
class RecordingRunObserver : public IRunObserver {
public:
    void StepBegins(RunStep step, const std::wstring&) override
    {
        if (onStep)
            onStep(step);
    }
    void Result(const std::wstring& text, ErrorCode code) override { results.push_back(ResultMessageText(text, code)); }
    void Warning(const std::wstring& text) override { warnings.push_back(text); }
    void Progress(std::size_t, std::size_t) override {}
    void OldLogsCleared(const LogFileManager::ClearOutcome& outcome) override { cleared = outcome; }
    void SwitchesWereOn(const std::wstring&) override {}
    void LeakChecked(const LeakCheckResult& result) override { leakCheck = result; }

    std::function<void(RunStep)> onStep;
    std::vector<std::wstring> results;
    std::vector<std::wstring> warnings;
    std::optional<LogFileManager::ClearOutcome> cleared;
    std::optional<LeakCheckResult> leakCheck;
};

// A later write time than the file had, as the product's next line would give it.
void TouchLater(const std::wstring& path)
{
    const UniqueFile file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    FILETIME written{};
    ASSERT_TRUE(::GetFileTime(file.get(), nullptr, nullptr, &written));
    ULARGE_INTEGER later{};
    later.LowPart = written.dwLowDateTime;
    later.HighPart = written.dwHighDateTime;
    later.QuadPart += 10000000ULL * 60; // a minute on
    written.dwLowDateTime = later.LowPart;
    written.dwHighDateTime = later.HighPart;
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &written));
}

class ToolRunTest : public LogPlaces {
protected:
    // Opens the run as the command line does, into folder.
    void Open(const std::wstring& folder)
    {
        ASSERT_EQ(RunRefusal::None, run.Open(folder));
        run.UseOutputFolder(folder);
    }

    RecordingRunObserver observer;
    ToolRun run{observer, [](const UserProfile&) { return std::make_unique<GetProductRegInfo>(); }, RunningUserProfile()};
};

// The product goes on writing while the tool collects: a log that appears, or grows, after its
// copy was made is not in the output as it is now, so it is not deleted.
TEST_F(ToolRunTest, TheCleanUpAfterACollectionKeepsWhatWasWrittenSince)
{
    PlantSpread();
    const std::wstring appeared = localProduct + L"\\editor-new.log"; // a row that takes .log files
    const std::wstring grown = localProduct + L"\\glog\\2024\\03\\trace.bin"; // inside a whole folder
    ASSERT_TRUE(FileSystem::Exists(grown)) << "planted by the spread";
    Open(output);
    observer.onStep = [&](RunStep step) {
        if (step != RunStep::ClearOldLogs)
            return;
        WriteTestFile(appeared, "written after the copy");
        TouchLater(grown);
    };
    NewToolLogLines();

    ASSERT_EQ(Success, run.Run(CollectTask(output, false)));

    EXPECT_TRUE(FileSystem::Exists(appeared));
    EXPECT_TRUE(FileSystem::Exists(grown));
    ASSERT_TRUE(observer.cleared.has_value());
    EXPECT_EQ(2u, observer.cleared->kept);
    EXPECT_EQ(Success, observer.cleared->code);
    for (const PlantedFile& file : planted) {
        if (file.source != grown) {
            EXPECT_EQ(file.survivesCollection(), FileSystem::Exists(file.source)) << WideToUtf8(file.source);
        }
    }
    // What the clean-up deletes of the whole folder goes; the folders that lead to what stays, stay.
    EXPECT_FALSE(FileSystem::Exists(localProduct + L"\\glog\\app.log"));
    EXPECT_FALSE(FileSystem::Exists(localProduct + L"\\glog\\empty"));
    const std::vector<std::string> lines = NewToolLogLines();
    EXPECT_TRUE(LinesContaining(lines, "keep file: " + HideUserName(appeared, user) + " (not collected)", 1));
    EXPECT_TRUE(LinesContaining(lines, "keep file: " + HideUserName(grown, user) + " (written since it was collected)", 1));
}

// A copy that fails (the output's disk is full) leaves the log where it was; the rest is cleared.
TEST_F(ToolRunTest, ALogWhoseCopyFailedIsNotCleared)
{
    const TempFolder work(L"C:\\");
    const SmallFileSystem disk(work / L"small", 1);
    SKIP_UNLESS_AVAILABLE(disk.mounted(), "a small file system needs root to mount");
    const std::wstring folder = work / L"small\\Out";
    const std::wstring bigInTree = localProduct + L"\\glog\\big.log";     // a whole folder's file
    const std::wstring bigInFolder = localProduct + L"\\big-editor.log";  // a row of .log files
    const std::wstring small = localProduct + L"\\glog\\small.log";
    WriteTestFile(bigInTree, RandomBytes(700 * 1024));
    WriteTestFile(bigInFolder, RandomBytes(700 * 1024));
    WriteTestFile(small, "fits");
    Open(folder);

    run.Run(CollectTask(folder, false));

    // The whole folder comes first and fills the disk; the second big log finds no room.
    EXPECT_FALSE(FileSystem::Exists(bigInTree)) << "collected, so cleared";
    EXPECT_FALSE(FileSystem::Exists(small)) << "collected, so cleared";
    EXPECT_EQ(RandomBytes(700 * 1024), ReadFileText(bigInFolder)) << "not collected, so kept as it was";
    ASSERT_TRUE(observer.cleared.has_value());
    EXPECT_EQ(1u, observer.cleared->kept); // its line is lost with the full disk that holds the tool log
}

// The clean-up after a collection deletes only what the collection took: the name-part row takes
// the editor's .log files from Temp, so its other files there stay. "Clear logs" deletes them.
TEST_F(ToolRunTest, TheCleanUpAfterACollectionLeavesWhatTheCollectionDoesNotTake)
{
    const std::wstring log = temp + L"\\Kelvo_PDF_Editor_123.log";
    const std::wstring text = temp + L"\\Kelvo_PDF_Editor_123.txt";
    WriteTestFile(log, "collected");
    WriteTestFile(text, "not collected");
    Open(output);

    ASSERT_EQ(Success, run.Run(CollectTask(output, false)));

    EXPECT_EQ("collected", ReadFileText(output + L"\\Temp\\Kelvo_PDF_Editor_123.log"));
    EXPECT_FALSE(FileSystem::Exists(log));
    EXPECT_TRUE(FileSystem::Exists(text));
    ASSERT_TRUE(observer.cleared.has_value());
    EXPECT_EQ(0u, observer.cleared->kept) << "not a log of the collection's, so none it had to keep";

    EXPECT_EQ(Success, run.Run(ClearOldLogsTask()));
    EXPECT_FALSE(FileSystem::Exists(text));
}

} // namespace

namespace {

nlohmann::json ReadManifest(const std::wstring& folder)
{
    return nlohmann::json::parse(ReadFileText(folder + L"\\manifest.json"));
}

// The row of the manifest whose place ends with ending.
const nlohmann::json* RowEndingWith(const nlohmann::json& manifest, const std::string& ending)
{
    for (const nlohmann::json& row : manifest["collection"]["rows"]) {
        const std::string place = row["place"];
        if (place.size() >= ending.size() && place.compare(place.size() - ending.size(), ending.size(), ending) == 0)
            return &row;
    }
    return nullptr;
}

const nlohmann::json* FileNamed(const nlohmann::json& list, const std::string& path)
{
    for (const nlohmann::json& file : list) {
        if (file["path"] == path)
            return &file;
    }
    return nullptr;
}

// A held log, a missing place and a failed export each appear with their reason; every file of
// the folder is listed with its size, the user's name hidden.
TEST_F(ToolRunTest, TheManifestSaysWhatWasCollectedAndWhatWasNotAndWhy)
{
    PlantSpread();
    const std::wstring held = desktop + L"\\Glancer.log";
    WriteTestFile(held, "held by the product");
    FileSystem::RemoveTree(roamingProduct + L"\\CaptureLog");
    FileSystem::MakeDirectories(output + L"\\Preferences.reg"); // the export cannot write its file
    Open(output);
    NewToolLogLines();
    {
        const HeldFile holding(held);
        ASSERT_EQ(Success, run.Run(CollectTask(output, false)));
    }

    const nlohmann::json manifest = ReadManifest(output);
    EXPECT_EQ(1, manifest["format"]);
    const nlohmann::json* heldRow = RowEndingWith(manifest, "Glancer.log");
    ASSERT_NE(nullptr, heldRow) << manifest.dump(2);
    EXPECT_EQ(0, (*heldRow)["copied"]);
    ASSERT_EQ(1u, (*heldRow)["skipped"].size());
    EXPECT_EQ("held by another process", (*heldRow)["skipped"][0]["reason"]);
    EXPECT_EQ(1, (*heldRow)["cleared"]["keptNotCollected"]);
    EXPECT_TRUE(FileSystem::Exists(held));
    const nlohmann::json* missing = RowEndingWith(manifest, "CaptureLog");
    ASSERT_NE(nullptr, missing);
    EXPECT_FALSE((*missing)["placeFound"]);
    EXPECT_EQ(0, (*missing)["found"]);

    bool sawPreferences = false;
    for (const nlohmann::json& file : manifest["writtenFiles"]) {
        if (file["file"] == "Preferences.reg") {
            sawPreferences = true;
            EXPECT_FALSE(file["written"]);
            EXPECT_EQ("Export registry-Preferences failure.", file["failure"]);
            EXPECT_GT(0, file["code"].get<int>());
        } else if (file["file"] == "KelvoPDFEditorInfo.txt") {
            EXPECT_TRUE(file["written"]) << file.dump();
        }
    }
    EXPECT_TRUE(sawPreferences) << manifest["writtenFiles"].dump();

    // Every file, with its size; the file named like the user has its name hidden.
    const Tree collected = ReadTreeWithToolLogs(output);
    std::size_t listed = 0;
    for (const auto& [name, content] : collected.files) {
        if (name == L"manifest.json")
            continue;
        std::string path = HideUserName(name, user);
        std::replace(path.begin(), path.end(), '\\', '/');
        const nlohmann::json* file = FileNamed(manifest["files"], path);
        ASSERT_NE(nullptr, file) << path;
        if (name.rfind(L"toollog_", 0) != 0) {
            EXPECT_EQ(content.size(), (*file)["size"].get<std::size_t>()) << path;
        }
        ++listed;
    }
    EXPECT_EQ(listed, manifest["files"].size());
    EXPECT_EQ(std::string::npos, manifest["files"].dump().find(WideToUtf8(L"\\" + user + L".log")));
    ASSERT_EQ(1u, manifest["units"].size());
    EXPECT_EQ("collect", manifest["units"][0]["unit"]);
    EXPECT_EQ('Z', manifest["units"][0]["end"].get<std::string>().back());
    EXPECT_TRUE(LinesContaining(NewToolLogLines(), "[INFO] manifest: ", 1));
}

// What a row of the collection record should say in the test below.
struct ExpectedRow {
    std::string placeEnding;
    const char* kind;
    const char* category;
    bool placeFound;
    std::size_t found, copied;
    std::vector<std::string> skipped; // reasons
    std::size_t deleted, keptNotCollected, failedToDelete;
    std::string failedEnding = {}; // the one file whose copy failed
};

// bytes holds text as UTF-8 or as UTF-16LE.
bool HoldsText(const std::string& bytes, const std::wstring& text)
{
    std::string utf16;
    for (const wchar_t c : text) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    return bytes.find(WideToUtf8(text)) != std::string::npos || bytes.find(utf16) != std::string::npos;
}

// Every field of the manifest read back after a collection with held logs (in a folder row and
// in a single-file row), a log whose copy fails (a folder stands where the copy must go), a log the
// clean-up cannot delete and a failed export; then after masking, and after a second collection
// and a clear.
TEST_F(ToolRunTest, TheManifestRecordsEveryFieldOfEachUnit)
{
    PlantSpread();
    for (const auto& [key, name] : {std::pair{L"\\Preferences\\General", L"bShowStartPage"}, std::pair{L"\\Advanced", L"nCacheSize"}}) {
        const std::wstring path = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen" + std::wstring(key);
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, L"1", 4));
    }
    const std::wstring heldSingle = desktop + L"\\Glancer.log";
    WriteTestFile(heldSingle, "held by the product");
    const std::wstring heldByService = serviceLog + L"\\held-by-service.txt";
    WriteTestFile(heldByService, "the service writes here");
    WriteTestFile(roamingVendor + L"\\AIP\\mip\\trace.miplog", "mip trace");
    FileSystem::RemoveTree(roamingProduct + L"\\CaptureLog");
    FileSystem::MakeDirectories(output + L"\\Preferences.reg"); // the export cannot write its file
    const std::wstring blocked = localProduct + L"\\blocked.log";
    WriteTestFile(blocked, "its copy fails");
    FileSystem::MakeDirectories(output + L"\\AppdataLocal\\blocked.log"); // the copy cannot be written
    Open(output);
    {
        const HeldFile holdingInFolder(localProduct + L"\\editor.log");
        const HeldFile holdingSingle(heldSingle);
        const HeldFile holdingForService(heldByService, L"readwrite"); // copied, but not deleted
        ASSERT_EQ(Success, run.Run(CollectTask(output, false)));
    }

    nlohmann::json manifest = ReadManifest(output);
    EXPECT_EQ(1, manifest["format"]);
    EXPECT_EQ((nlohmann::json{{"name", "Kelvo Info Collect Tool"}, {"version", "1.0.0.0"}, {"bits", sizeof(void*) * 8}}),
              manifest["tool"]);
    const std::string report = ReadFileText(output + L"\\KelvoPDFEditorInfo.txt");
    const nlohmann::json& machine = manifest["machine"];
    SYSTEM_INFO system{};
    ::GetNativeSystemInfo(&system);
    EXPECT_EQ(system.dwNumberOfProcessors, machine["processors"]) << machine.dump();
    EXPECT_EQ(64, machine["osBits"]) << "Wine's prefix is a 64-bit Windows";
    for (const char* field : {"os", "kernel", "cpuArchitecture"}) {
        const std::string value = machine[field];
        EXPECT_FALSE(value.empty()) << field;
        EXPECT_TRUE(HoldsText(report, Utf8ToWide(value))) << field << ": " << value;
    }
    for (const char* field : {"name", "version", "platform"}) {
        const std::string value = manifest["product"][field];
        EXPECT_FALSE(value.empty()) << field;
        EXPECT_TRUE(HoldsText(report, Utf8ToWide(value))) << field << ": " << value;
    }

    const std::vector<ExpectedRow> expectedRows = {
        {"\\glog", "whole folder", "", true, 2, 2, {}, 2, 0, 0},
        {"\\Kelvo Service\\Log", ".txt files", "Update", true, 2, 2, {}, 1, 0, 1},
        {"\\AIP\\mip", "whole folder", "AIP", true, 3, 3, {}, 3, 0, 0},
        {"\\Local\\Kelvo PDF Editor", ".log files", "AppdataLocal", true, 3, 1, {"held by another process"}, 1, 2, 0, "\\blocked.log"},
        {"\\Kelvo Service", ".txt files", "", true, 1, 1, {}, 1, 0, 0},
        {"AIP", "whole folder", "", true, 2, 2, {}, 2, 0, 0},
        {"\\Composer-Log", "whole folder", "", true, 1, 1, {}, 1, 0, 0},
        {"\\CaptureLog", "whole folder", "", false, 0, 0, {}, 0, 0, 0},
        {"\\MSIPC\\Logs", "whole folder", "RMS", true, 1, 1, {}, 1, 0, 0},
        {"\\Tagwise.Log", "single file", "AIP", true, 1, 1, {}, 1, 0, 0},
        {"\\rivurured.log", "single file", "", true, 1, 1, {}, 1, 0, 0},
        {"\\log.txt", "single file", "Temp", true, 1, 1, {}, 1, 0, 0},
        {"\\install_steps.log", "single file", "Temp", true, 1, 1, {}, 1, 0, 0},
        {"\\Quillmark.Log", "single file", "", true, 1, 1, {}, 1, 0, 0},
        {"\\Glancer.log", "single file", "", true, 1, 0, {"held by another process"}, 0, 1, 0},
        {"\\Log", "whole folder", "AppdataRoaming", true, 2, 2, {}, 2, 0, 0},
        {"\\KelPrint", ".log files", "KelPrint", true, 1, 1, {}, 1, 0, 0},
        {"\\Kelvo_PDF_Editor_", "files by name part", "Temp", true, 1, 1, {}, 1, 0, 0}, // its .txt is not taken, so it stays
        {"\\Local\\Kelvo PDF Editor", "crash reports", "Dump", true, 4, 4, {}, 2, 0, 0},
        {"\\macros", "macros", "Macros", true, 3, 3, {}, 0, 0, 0},
        {WideToUtf8(LastPathComponent(flowbench)), ".log files", "Flowbench", true, 1, 1, {}, 1, 0, 0},
    };
    const nlohmann::json rows = manifest["collection"]["rows"];
    ASSERT_EQ(expectedRows.size(), rows.size()) << rows.dump(2);
    std::uint64_t bytesCopied = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ExpectedRow& expected = expectedRows[i];
        const nlohmann::json& row = rows[i];
        SCOPED_TRACE(row.dump(2));
        const std::string place = row["place"];
        EXPECT_EQ(expected.placeEnding, place.substr(place.size() - std::min(place.size(), expected.placeEnding.size())));
        EXPECT_EQ(std::string::npos, place.find("\\" + WideToUtf8(user) + "\\")) << "the user's name is hidden";
        EXPECT_EQ(expected.kind, row["kind"]);
        EXPECT_EQ(expected.category, row["category"]);
        EXPECT_EQ(expected.placeFound, row["placeFound"]);
        EXPECT_EQ(expected.found, row["found"]);
        EXPECT_EQ(expected.copied, row["copied"]);
        std::vector<std::string> reasons;
        for (const nlohmann::json& skipped : row["skipped"]) {
            reasons.push_back(skipped["reason"]);
            EXPECT_EQ(std::string::npos, skipped["path"].get<std::string>().find(WideToUtf8(user)));
        }
        EXPECT_EQ(expected.skipped, reasons);
        if (expected.failedEnding.empty()) {
            EXPECT_TRUE(row["failed"].empty());
        } else {
            ASSERT_EQ(1u, row["failed"].size());
            // The source's path, and the system's reason: neither a held file's nor a full disk's.
            const std::string path = row["failed"][0]["path"];
            const std::string error = row["failed"][0]["error"];
            EXPECT_EQ(expected.placeEnding + expected.failedEnding, path.substr(path.size() - std::min(path.size(), expected.placeEnding.size() + expected.failedEnding.size())));
            EXPECT_EQ(std::string::npos, path.find(WideToUtf8(user)));
            std::wstring reason = SystemErrorText(ERROR_ACCESS_DENIED);
            while (!reason.empty() && std::iswspace(reason.back()))
                reason.pop_back();
            EXPECT_EQ(0u, error.rfind("cannot copy file: " + WideToUtf8(reason) + " [", 0)) << error;
            EXPECT_EQ(std::string::npos, error.find(WideToUtf8(user))) << error;
        }
        EXPECT_EQ((nlohmann::json{{"deleted", expected.deleted},
                                  {"keptNotCollected", expected.keptNotCollected},
                                  {"failedToDelete", expected.failedToDelete}}),
                  row["cleared"]);
        bytesCopied += row["bytesCopied"].get<std::uint64_t>();
    }
    EXPECT_EQ(ReadFileText(output + L"\\glog\\app.log").size() + ReadFileText(output + L"\\glog\\2024\\03\\trace.bin").size(),
              rows[0]["bytesCopied"]);
    EXPECT_NE(std::string::npos, rows[14]["skipped"][0]["path"].get<std::string>().find("Glancer.log"));
    EXPECT_NE(std::string::npos, rows[3]["skipped"][0]["path"].get<std::string>().find("editor.log"));
    std::uint64_t bytesInOutput = 0;
    for (const auto& [name, content] : ReadTree(output).files) {
        if (name != L"manifest.json" && name != L"KelvoPDFEditorInfo.txt" && name != L"Advance.reg")
            bytesInOutput += content.size();
    }
    EXPECT_EQ(bytesInOutput, bytesCopied) << "every copied byte, counted once";

    // The files the tool writes itself: the failed export with its box's text and code.
    const nlohmann::json written = manifest["writtenFiles"];
    ASSERT_EQ(3u, written.size()) << written.dump(2);
    EXPECT_EQ((nlohmann::json{{"file", "Preferences.reg"},
                              {"written", false},
                              {"failure", "Export registry-Preferences failure."},
                              {"code", static_cast<int>(run.FirstFailure())}}),
              written[0]);
    EXPECT_GT(0, static_cast<int>(run.FirstFailure()));
    EXPECT_EQ((nlohmann::json{{"file", "Advance.reg"}, {"written", true}}), written[1]);
    EXPECT_EQ((nlohmann::json{{"file", "KelvoPDFEditorInfo.txt"}, {"written", true}}), written[2]);

    // The unit, with its times and result.
    const std::regex utc("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");
    ASSERT_EQ(1u, manifest["units"].size());
    const nlohmann::json& unit = manifest["units"][0];
    EXPECT_EQ("collect", unit["unit"]);
    EXPECT_TRUE(std::regex_match(unit["start"].get<std::string>(), utc)) << unit.dump();
    EXPECT_TRUE(std::regex_match(unit["end"].get<std::string>(), utc)) << unit.dump();
    EXPECT_LE(unit["start"].get<std::string>(), unit["end"].get<std::string>());
    EXPECT_EQ(static_cast<int>(run.FirstFailure()), unit["result"]);
    EXPECT_EQ((nlohmann::json{{"ran", false}, {"files", nlohmann::json::array()}}), manifest["leakCheck"]);

    // Whether masking applies to a file goes by its type; nothing is masked yet.
    for (const nlohmann::json& file : manifest["files"]) {
        std::string path = file["path"];
        std::transform(path.begin(), path.end(), path.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t dot = path.find_last_of("./");
        const std::string extension = dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : std::string();
        const bool masked = extension == ".txt" || extension == ".log" || extension == ".ipclog" || extension == ".miplog";
        EXPECT_EQ(masked, file["masking"]) << file.dump();
        EXPECT_FALSE(file.contains("maskedPlaces")) << file.dump();
    }

    // Every folder below the top, empty ones too, relative with '/' and the user hidden.
    std::set<std::string> folders;
    for (const std::wstring& folder : ReadTree(output).folders) {
        std::string name = HideUserName(folder, user);
        std::replace(name.begin(), name.end(), '\\', '/');
        folders.insert(name);
    }
    ASSERT_EQ(1u, folders.count("glog/empty")) << "the spread's empty folder is collected";
    EXPECT_EQ(folders, manifest["folders"].get<std::set<std::string>>()) << manifest["folders"].dump();
    EXPECT_EQ(folders.size(), manifest["folders"].size());

    // Masking: its counts per file by rule, and the leak check. The collection's record stays.
    WriteTestFile(output + L"\\glog\\counts.log", "mail ann@example.com token=abcdefgh by " + WideToUtf8(user) + "\n");
    WriteTestFile(output + L"\\glog\\plain.log", "nothing here\n");
    FileSystem::MakeDirectories(output + L"\\Temp\\" + user + L" notes");
    ASSERT_EQ(Success, run.Run(MaskTask(output)));
    const nlohmann::json collection = manifest["collection"];
    manifest = ReadManifest(output);
    EXPECT_EQ(collection, manifest["collection"]);
    EXPECT_EQ(written, manifest["writtenFiles"]);
    ASSERT_EQ(2u, manifest["units"].size());
    EXPECT_EQ("mask", manifest["units"][1]["unit"]);
    EXPECT_EQ(0, manifest["units"][1]["result"]);
    const nlohmann::json* counts = FileNamed(manifest["files"], "glog/counts.log");
    ASSERT_NE(nullptr, counts);
    EXPECT_EQ((nlohmann::json{{"user name", 1}, {"@", 1}, {"token=", 1}}), (*counts)["maskedPlaces"]);
    const nlohmann::json* plain = FileNamed(manifest["files"], "glog/plain.log");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(nlohmann::json::object(), (*plain)["maskedPlaces"]) << "steps that masked nothing are left out";
    const nlohmann::json* binary = FileNamed(manifest["files"], "glog/2024/03/trace.bin");
    ASSERT_NE(nullptr, binary);
    EXPECT_FALSE(binary->contains("maskedPlaces"));

    const nlohmann::json& leakCheck = manifest["leakCheck"];
    EXPECT_TRUE(leakCheck["ran"]);
    EXPECT_TRUE(leakCheck["checked"]);
    EXPECT_EQ(3, leakCheck["shortestCheckedName"]);
    EXPECT_LT(0u, leakCheck["filesRead"].get<std::size_t>());
    EXPECT_GT(manifest["files"].size(), leakCheck["filesRead"].get<std::size_t>()) << "files masking wrote are not read";
    std::uint64_t total = 0;
    for (const nlohmann::json& finding : leakCheck["files"]) {
        EXPECT_EQ(finding["count"], finding["inContent"].get<std::uint64_t>() + finding["inName"].get<std::uint64_t>())
            << finding.dump();
        total += finding["count"].get<std::uint64_t>();
    }
    EXPECT_EQ(total, leakCheck["total"]);
    EXPECT_EQ((nlohmann::json{{"path", "Temp/*** notes"}, {"folder", true}, {"count", 1}, {"inContent", 0}, {"inName", 1}}),
              *FileNamed(leakCheck["files"], "Temp/*** notes"))
        << leakCheck.dump(2);
    const nlohmann::json* named = FileNamed(leakCheck["files"], "AppdataRoaming/***.log");
    ASSERT_NE(nullptr, named) << leakCheck.dump(2);
    EXPECT_FALSE((*named)["folder"]);
    EXPECT_EQ(1, (*named)["inName"]);

    // A new collection replaces the record of the files, masking and leak check; a clear adds a unit.
    ASSERT_EQ(Success, run.Run(CollectTask(output, true)));
    const ErrorCode cleared = run.Run(ClearOldLogsTask());
    manifest = ReadManifest(output);
    ASSERT_EQ(4u, manifest["units"].size()) << manifest["units"].dump();
    EXPECT_EQ("collect", manifest["units"][2]["unit"]);
    EXPECT_EQ("clear", manifest["units"][3]["unit"]);
    EXPECT_EQ(static_cast<int>(cleared), manifest["units"][3]["result"]);
    EXPECT_FALSE(manifest["leakCheck"]["ran"]);
    for (const nlohmann::json& file : manifest["files"])
        EXPECT_FALSE(file.contains("maskedPlaces")) << file.dump();
    EXPECT_FALSE(rows[1] == manifest["collection"]["rows"][1]) << "the second collection's own record";

    // A later run that only masks the folder keeps the collection's record and adds its unit.
    {
        RecordingRunObserver laterObserver;
        ToolRun later{laterObserver, [](const UserProfile&) { return std::make_unique<GetProductRegInfo>(); }, RunningUserProfile()};
        ASSERT_EQ(RunRefusal::None, later.Open(output));
        ASSERT_EQ(Success, later.Run(MaskTask(output)));
    }
    const nlohmann::json masked = ReadManifest(output);
    EXPECT_EQ(manifest["collection"], masked["collection"]);
    EXPECT_EQ(manifest["writtenFiles"], masked["writtenFiles"]);
    ASSERT_EQ(5u, masked["units"].size()) << masked["units"].dump();
    EXPECT_EQ("mask", masked["units"][4]["unit"]);
    EXPECT_TRUE(masked["leakCheck"]["ran"]);
}

// After masking the leak check looks at every file and name: the name in a binary file, in a
// text file masking does not cover, in another case, and in a file's name.
TEST_F(ToolRunTest, TheLeakCheckFindsTheNameWhereverMaskingLeftIt)
{
    PlantSpread();
    std::string utf16Name;
    for (const wchar_t c : user) {
        utf16Name += static_cast<char>(c & 0xFF);
        utf16Name += static_cast<char>(c >> 8);
    }
    std::wstring upper = user;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    WriteTestFile(localProduct + L"\\crash.dmp", std::string("\x01\x02", 2) + utf16Name + "\x00" + WideToUtf8(upper));
    Open(output);
    ASSERT_EQ(Success, run.Run(CollectTask(output, true)));
    WriteTestFile(output + L"\\Temp\\notes.dat", "written by " + WideToUtf8(user));

    ASSERT_EQ(Success, run.Run(MaskTask(output)));

    const nlohmann::json manifest = ReadManifest(output);
    const nlohmann::json& leakCheck = manifest["leakCheck"];
    ASSERT_TRUE(leakCheck["ran"]) << leakCheck.dump(2);
    ASSERT_TRUE(leakCheck["checked"]);
    const nlohmann::json* dump = FileNamed(leakCheck["files"], "Dump/crash.dmp");
    ASSERT_NE(nullptr, dump) << leakCheck.dump(2);
    EXPECT_EQ(2, (*dump)["inContent"]) << "as UTF-16, and in upper case as UTF-8";
    const nlohmann::json* notes = FileNamed(leakCheck["files"], "Temp/notes.dat");
    ASSERT_NE(nullptr, notes);
    EXPECT_EQ(1, (*notes)["count"]);
    const nlohmann::json* named = FileNamed(leakCheck["files"], "AppdataRoaming/***.log");
    ASSERT_NE(nullptr, named) << leakCheck.dump(2);
    EXPECT_EQ(1, (*named)["inName"]);
    ASSERT_TRUE(observer.leakCheck.has_value());
    EXPECT_EQ(leakCheck["total"].get<std::uint64_t>(), observer.leakCheck->total);

    // The masked files carry their counts; the manifest itself never the name.
    const nlohmann::json* masked = FileNamed(manifest["files"], "AppdataRoaming/***.log");
    ASSERT_NE(nullptr, masked);
    EXPECT_TRUE((*masked)["masking"]);
    EXPECT_EQ(std::string::npos, ReadFileText(output + L"\\manifest.json").find("\\" + WideToUtf8(user) + "\\"));
    ASSERT_EQ(2u, manifest["units"].size());
    EXPECT_EQ("mask", manifest["units"][1]["unit"]);
}

TEST_F(ToolRunTest, AFolderOfTextsAloneHasNoLeftOverNameAfterMasking)
{
    const TempFolder folder;
    WriteTestFile(folder / L"a.txt", "C:\\Users\\" + WideToUtf8(user) + "\\x " + WideToUtf8(user) + " was here");
    std::string utf16 = "\xff\xfe";
    for (const wchar_t c : L"written by " + user) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    WriteTestFile(folder / L"sub\\b.log", utf16);
    Open(folder.path());

    ASSERT_EQ(Success, run.Run(MaskTask(folder.path())));

    ASSERT_TRUE(observer.leakCheck.has_value());
    EXPECT_TRUE(observer.leakCheck->checked);
    EXPECT_EQ(0u, observer.leakCheck->total);
    const nlohmann::json manifest = ReadManifest(folder.path());
    const nlohmann::json* a = FileNamed(manifest["files"], "a.txt");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(2, (*a)["maskedPlaces"]["user name"]) << a->dump();
}

// The manifest is written like any file of the tool's: safely, and a failure is told.
TEST_F(ToolRunTest, AManifestThatCannotBeWrittenKeepsTheOldOneAndIsReported)
{
    const TempFolder folder;
    WriteTestFile(folder / L"a.txt", "mail ann@example.com");
    WriteTestFile(folder / L"manifest.json", "{\"format\": 1}");
    Open(folder.path());
    {
        const HeldFile holding(folder / L"manifest.json");
        run.Run(MaskTask(folder.path()));
    }
    EXPECT_EQ("{\"format\": 1}", ReadFileText(folder / L"manifest.json"));
    EXPECT_NE(observer.results.end(), std::find(observer.results.begin(), observer.results.end(),
                                                L"Save manifest error. [write file failure(-12)]"))
        << testing::PrintToString(observer.results);
    EXPECT_EQ(WriteFileFailure, run.FirstFailure());
}

// The dialog may mask another folder than it collected into: that folder's manifest says nothing
// of the collection.
TEST_F(ToolRunTest, EachFolderGetsAManifestOfItsOwn)
{
    PlantSpread();
    Open(output);
    ASSERT_EQ(Success, run.Run(CollectTask(output, true)));
    const TempFolder other;
    WriteTestFile(other / L"a.txt", "mail ann@example.com");

    ASSERT_EQ(Success, run.Run(MaskTask(other.path())));

    const nlohmann::json manifest = ReadManifest(other.path());
    EXPECT_FALSE(manifest.contains("collection")) << manifest.dump(2);
    ASSERT_EQ(1u, manifest["units"].size());
    EXPECT_EQ("mask", manifest["units"][0]["unit"]);
    EXPECT_EQ("collect", ReadManifest(output)["units"][0]["unit"]) << "the collected folder's stays as it was";
}

// Rows 3 and 6 both fill AIP, row 10 adds a file there, and a whole folder's subfolders merge:
// a file whose place another row's file took (in any case) is copied under a name of its own, the
// manifest says which, and the clean-up deletes every source since each has its copy.
TEST_F(ToolRunTest, SameNamedLogsOfRowsSharingAFolderAreAllKept)
{
    const std::wstring mip = roamingVendor + L"\\AIP\\mip";
    const std::wstring aip = roamingVendor + L"\\Evergreen\\AIP";
    const std::wstring tagwise = desktop + L"\\Tagwise.Log";
    WriteTestFile(mip + L"\\same.log", "row 3");
    WriteTestFile(mip + L"\\sub\\deep.log", "row 3, deep");
    WriteTestFile(mip + L"\\TAGWISE.LOG", "row 3, tagwise");
    WriteTestFile(aip + L"\\same.log", "row 6");
    WriteTestFile(aip + L"\\Sub\\DEEP.log", "row 6, deep");
    WriteTestFile(tagwise, "row 10");
    Open(output);

    ASSERT_EQ(Success, run.Run(CollectTask(output, false)));

    const Tree collected = ReadTree(output);
    const auto content = [&collected](const std::wstring& name) {
        const auto found = collected.files.find(name);
        return found == collected.files.end() ? std::string("(missing)") : found->second;
    };
    EXPECT_EQ("row 3", content(L"AIP\\same.log"));
    EXPECT_EQ("row 6", content(L"AIP\\same (row 6).log"));
    EXPECT_EQ("row 3, deep", content(L"AIP\\sub\\deep.log"));
    EXPECT_EQ("row 6, deep", content(L"AIP\\sub\\DEEP (row 6).log"));
    EXPECT_EQ("row 3, tagwise", content(L"AIP\\TAGWISE.LOG"));
    EXPECT_EQ("row 10", content(L"AIP\\Tagwise (row 10).Log"));
    for (const std::wstring& source : {mip, aip, tagwise})
        EXPECT_FALSE(FileSystem::Exists(source)) << WideToUtf8(source) << ": its copies are in the output";

    const nlohmann::json manifest = ReadManifest(output);
    const nlohmann::json* row6 = RowEndingWith(manifest, "Evergreen/AIP");
    ASSERT_NE(nullptr, row6) << manifest.dump(2);
    std::set<std::string> copiedAs;
    for (const nlohmann::json& renamed : (*row6)["renamed"]) {
        copiedAs.insert(renamed["copiedAs"].get<std::string>());
        EXPECT_NE(std::string::npos, renamed["path"].get<std::string>().find("AIP")) << renamed.dump();
    }
    EXPECT_EQ((std::set<std::string>{"AIP/same (row 6).log", "AIP/Sub/DEEP (row 6).log"}), copiedAs)
        << (*row6)["renamed"].dump();
    const nlohmann::json* row10 = RowEndingWith(manifest, "Tagwise.Log");
    ASSERT_NE(nullptr, row10);
    EXPECT_EQ("AIP/Tagwise (row 10).Log", (*row10)["renamed"][0]["copiedAs"]);
    EXPECT_EQ(0u, (*RowEndingWith(manifest, "mip"))["renamed"].size()) << "the first row keeps the names";
    EXPECT_EQ(2, (*row6)["cleared"]["deleted"]);
}

// /overwrite removes exactly what the earlier run's manifest lists, with the manifest and the tool
// logs. Anything else in the folder, or a folder without a manifest, stops it before anything is
// removed; so does a file of the earlier output that another program holds.
class OverwriteTest : public ToolRunTest {
protected:
    ToolRun::CommandOutcome Overwrite()
    {
        RecordingRunObserver quiet;
        ToolRun again{quiet, [](const UserProfile&) { return std::make_unique<GetProductRegInfo>(); }, RunningUserProfile()};
        CommandLineRequest request;
        request.command = ToolCommand::Collect;
        request.overwrite = true;
        request.keep = true;
        return again.RunCommand(request, output);
    }
};

TEST_F(OverwriteTest, RemovesExactlyWhatTheEarlierManifestListsOrNothing)
{
    PlantSpread();
    Open(output);
    ASSERT_EQ(Success, run.Run(CollectTask(output, true)));
    const Tree earlier = ReadTree(output);

    // A user's file put into a category folder after the run.
    const std::wstring mine = output + L"\\Dump\\my notes.txt";
    WriteTestFile(mine, "mine");
    ToolRun::CommandOutcome outcome = Overwrite();
    EXPECT_EQ(RunRefusal::OutputNotClean, outcome.refusal);
    EXPECT_EQ(WideToUtf8(mine), WideToUtf8(outcome.refusalDetail));
    FileSystem::RemoveFile(mine);
    EXPECT_TRUE(earlier.files == ReadTree(output).files);

    // A file of the earlier output held by another program: nothing is removed.
    {
        const HeldFile holding(output + L"\\Temp\\log.txt");
        outcome = Overwrite();
    }
    EXPECT_EQ(RunRefusal::OutputNotUsable, outcome.refusal);
    EXPECT_NE(std::wstring::npos, outcome.refusalDetail.find(L"log.txt")) << WideToUtf8(outcome.refusalDetail);
    EXPECT_TRUE(earlier.files == ReadTree(output).files);
    EXPECT_EQ(earlier.folders, ReadTree(output).folders);

    // Without its manifest the folder is not known to be the tool's.
    const std::string manifest = ReadFileText(output + L"\\manifest.json");
    FileSystem::RemoveFile(output + L"\\manifest.json");
    outcome = Overwrite();
    EXPECT_EQ(RunRefusal::OutputNotClean, outcome.refusal);
    EXPECT_FALSE(outcome.refusalDetail.empty());
    WriteTestFile(output + L"\\manifest.json", manifest);
    EXPECT_TRUE(earlier.files == ReadTree(output).files);

    // A log gone from the machine, a read-only copy: the folder then holds this run only.
    const PlantedFile& gone = planted.front();
    FileSystem::RemoveFile(gone.source);
    ASSERT_TRUE(::SetFileAttributesW(FileSystem::LongPath(output + L"\\Dump\\old.dmp").c_str(), FILE_ATTRIBUTE_READONLY));
    outcome = Overwrite();
    EXPECT_EQ(RunRefusal::None, outcome.refusal) << WideToUtf8(outcome.refusalDetail);
    const Tree after = ReadTree(output);
    EXPECT_EQ(0u, after.files.count(gone.collectedAs)) << WideToUtf8(gone.collectedAs);
    EXPECT_EQ(earlier.files.size() - 1, after.files.size());
}

} // namespace
