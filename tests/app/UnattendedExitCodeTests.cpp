// Which code an unattended collection ends with when several of its steps fail: the command line
// run in this process, its output redirected to a file as a deployment tool redirects it.
#include "app/UnattendedRun.h"
#include "core/AccountFacts.h"
#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "tests/logs/LogPlaces.h"
#include "tests/support/HeldFile.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <functional>
#include <optional>

namespace {

// The exit code of a run whose "Result:" line gives resultCode. Every expectation below goes
// through here, so that how a failed step's code becomes the process's exit code is said once.
int ExitCodeOf(int resultCode)
{
    return resultCode < 0 ? 100 - resultCode : resultCode;
}

const wchar_t VersionKey[] = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen";

class UnattendedExitCode : public LogPlaces {
protected:
    // The product's own settings, which the collection exports.
    void WriteProductSettings()
    {
        const std::pair<const wchar_t*, const wchar_t*> values[] = {{L"\\Preferences\\General", L"bShowStartPage"},
                                                                    {L"\\Advanced", L"nCacheSize"}};
        for (const auto& [key, name] : values) {
            const std::wstring path = std::wstring(VersionKey) + key;
            ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, L"1", 4));
        }
    }

    struct Outcome {
        int exitCode = 0;
        std::vector<std::string> lines;
    };
    // Runs the command line with its output going to a file, and reads the lines back.
    Outcome Run(const std::vector<std::wstring>& arguments)
    {
        const std::wstring printed = work_ / L"printed.txt";
        Outcome outcome;
        {
            const UniqueFile file(::CreateFileW(printed.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                                0, nullptr));
            EXPECT_TRUE(file);
            const HANDLE standardOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
            ::SetStdHandle(STD_OUTPUT_HANDLE, file.get());
            {
                ConsoleOutput console;
                outcome.exitCode = RunUnattended(ParseCommandLine(arguments), console, {}, *SystemAccountFacts());
            }
            ::SetStdHandle(STD_OUTPUT_HANDLE, standardOutput);
        }
        const std::string text = FileSystem::ReadWholeFile(printed);
        FileSystem::RemoveFile(printed);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find("\r\n", at), text.size());
            outcome.lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return outcome;
    }

    const TempFolder& work() const { return work_; }

private:
    const TempFolder work_{L"C:\\"};
};

bool Printed(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines) {
        if (line.rfind(start, 0) == 0)
            return true;
    }
    return false;
}

// The failures a run can meet, each made before it starts.
enum Fault : unsigned {
    NoFault = 0,
    CollectionFails = 1,  // a single-file log place is a folder: -14, nothing after it
    ExportFails = 2,      // the product has no settings: -16, the rest still runs
    CleanUpFails = 4,     // the update service holds a log it writes: a warning only
    MaskingFails = 8,     // a collected UTF-16 log has an odd length, so it is no text: masking stops, nothing is packed
    PackingFails = 16,    // FOLDER.zip is a folder, so the archive cannot take its place: 7
    LogKept = 32,         // the product holds a log: it is not collected, so it stays; a warning only
};

TEST_F(UnattendedExitCode, IsTheFirstFailedStepsCodeAndPackingCountsOnlyAlone)
{
    struct Row {
        unsigned faults;
        int result;          // the code the "Result:" line gives
        bool masks, packs;   // whether the masking and packing steps begin
    };
    const Row rows[] = {
        {NoFault, 0, true, true},
        {CleanUpFails, 0, true, true},
        {PackingFails, ExitPackingFailed, true, true},
        {CleanUpFails | PackingFails, ExitPackingFailed, true, true},
        {LogKept, 0, true, true},
        {LogKept | PackingFails, ExitPackingFailed, true, true},
        {ExportFails | PackingFails, GetRegistryInfoFailure, true, true},
        {ExportFails | CleanUpFails, GetRegistryInfoFailure, true, true},
        {MaskingFails | PackingFails, FileFormatError, true, false},
        {ExportFails | MaskingFails | PackingFails, GetRegistryInfoFailure, true, false},
        {CollectionFails | ExportFails | PackingFails, CopyFileFailure, false, false},
        {CollectionFails | CleanUpFails | MaskingFails, CopyFileFailure, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("faults " + std::to_string(row.faults));
        WipePlaces();
        PlantSpread();
        if (row.faults & ExportFails) {
            for (const wchar_t* key : {L"\\Preferences", L"\\Advanced"})
                ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(VersionKey) + key).c_str());
        } else {
            WriteProductSettings();
        }
        const std::wstring folder = work() / (L"Out" + std::to_wstring(row.faults));
        if (row.faults & CollectionFails)
            FileSystem::MakeDirectories(desktop + L"\\Glancer.log");
        const std::wstring broken = localProduct + L"\\glog\\broken.log";
        if (row.faults & MaskingFails)
            WriteTestFile(broken, "\xFF\xFE" + std::string("b\0r\0o\0k\0e\0n\0!", 13));
        if (row.faults & PackingFails)
            FileSystem::MakeDirectories(folder + L".zip\\in the way");
        const std::wstring heldLog = serviceLog + L"\\held-by-service.txt";
        std::optional<HeldFile> held, kept;
        if (row.faults & LogKept) {
            WriteTestFile(desktop + L"\\Glancer.log", "held by the product");
            kept.emplace(desktop + L"\\Glancer.log");
        }
        if (row.faults & CleanUpFails) {
            WriteTestFile(heldLog, "the service writes here");
            held.emplace(heldLog, L"readwrite");
        }

        const Outcome run = Run({L"/collect", L"/out:" + folder, L"/overwrite", L"/mask", L"/zip", L"/json"});

        held.reset();
        kept.reset();
        if (row.faults & LogKept)
            FileSystem::RemoveFile(desktop + L"\\Glancer.log");
        if (row.faults & MaskingFails)
            FileSystem::RemoveFile(broken);
        const std::string printed = testing::PrintToString(run.lines);
        ASSERT_LE(2u, run.lines.size()) << printed;
        // The result line, then /json's object with the same code and the warnings printed.
        const std::string resultLine = run.lines[run.lines.size() - 2];
        const nlohmann::json json = nlohmann::json::parse(run.lines.back());
        EXPECT_EQ(ExitCodeOf(row.result), json["exitCode"]) << printed;
        EXPECT_EQ(row.result < 0 ? row.result : 0, json["resultCode"]) << printed;
        const bool cleanUpFails = (row.faults & CleanUpFails) && !(row.faults & CollectionFails);
        EXPECT_EQ(cleanUpFails, json["warnings"].dump().find("Some log files") != std::string::npos)
            << printed;
        EXPECT_EQ(bool(row.faults & PackingFails) && row.packs,
                  json["warnings"].dump().find("Packing failed: ") != std::string::npos)
            << printed;
        const bool packed = row.packs && !(row.faults & PackingFails);
        EXPECT_EQ(!packed, json["archive"].is_null()) << printed;
        EXPECT_EQ(packed, FileSystem::IsRegularFile(folder + L".zip"));
        EXPECT_EQ(WideToUtf8(folder), json["folder"]) << printed;
        if (packed) {
            EXPECT_EQ(WideToUtf8(folder + L".zip"), json["archive"]["path"]) << printed;
            EXPECT_EQ(FileSystem::ReadWholeFile(folder + L".zip").size(), json["archive"]["size"]) << printed;
        }
        EXPECT_EQ("Result: " + std::to_string(row.result) + ",", resultLine.substr(0, resultLine.find(',') + 1))
            << printed;
        EXPECT_EQ(ExitCodeOf(row.result), run.exitCode) << printed;
        EXPECT_EQ(row.masks, Printed(run.lines, "Masking personal data")) << printed;
        EXPECT_EQ(row.packs, Printed(run.lines, "Packing ")) << printed;
        EXPECT_EQ(bool(row.faults & LogKept), Printed(run.lines, "Warning: 1 old log files were kept")) << printed;
        EXPECT_EQ(cleanUpFails, Printed(run.lines, "Some log files were not successfully deleted"))
            << printed;
        EXPECT_EQ(bool(row.faults & CollectionFails), Printed(run.lines, "Extract log failure.")) << printed;
        EXPECT_EQ(!(row.faults & CollectionFails), Printed(run.lines, "Clearing the editor's old logs")) << printed;
        if (row.faults & PackingFails) {
            EXPECT_TRUE(FileSystem::IsDirectory(folder + L".zip\\in the way")) << "a failed packing leaves what was there";
        }

        // The manifest names the command and each unit's own result.
        const nlohmann::json manifest = nlohmann::json::parse(FileSystem::ReadWholeFile(folder + L"\\manifest.json"));
        EXPECT_EQ("command line", manifest["face"]["kind"]);
        EXPECT_EQ((std::vector<std::string>{"/collect", "/out", "/overwrite", "/mask", "/zip"}),
                  manifest["face"]["switches"].get<std::vector<std::string>>());
        const nlohmann::json& units = manifest["units"];
        ASSERT_EQ(row.masks ? 2u : 1u, units.size()) << units.dump();
        const int collectResult = (row.faults & CollectionFails) ? CopyFileFailure
                                  : (row.faults & ExportFails)   ? GetRegistryInfoFailure
                                                                 : 0;
        EXPECT_EQ(collectResult, units[0]["result"]) << units.dump();
        if (row.masks) {
            EXPECT_EQ((row.faults & MaskingFails) ? FileFormatError : 0, units[1]["result"]) << units.dump();
        }
        if (row.faults & CollectionFails)
            FileSystem::RemoveTree(desktop + L"\\Glancer.log");
        if (FileSystem::Exists(folder + L".zip"))
            FileSystem::RemoveTree(folder + L".zip");
    }
}

// /json goes with any command, the usage too: a script that asks for it always gets its object.
TEST_F(UnattendedExitCode, TheUsageWithJsonEndsWithItsObject)
{
    const Outcome run = Run({L"/?", L"/json"});
    EXPECT_EQ(ExitSuccess, run.exitCode);
    ASSERT_LE(2u, run.lines.size());
    EXPECT_EQ("Usage: KelvoInfoCollectTool [command]", run.lines.front());
    EXPECT_EQ("{\"exitCode\":0,\"resultCode\":0,\"folder\":\"\",\"archive\":null,\"warnings\":[],\"leakCheck\":{\"ran\":false}}",
              run.lines.back());
}

// /json's line stays below 2,048 characters: a warning too long for it (here the refusal of an
// /out: folder, which names the folder) is counted in warningsLeftOff instead, which is there
// only then.
TEST_F(UnattendedExitCode, JsonCountsTheWarningsThatDoNotFitItsLine)
{
    struct Row {
        std::size_t folderLength;
        bool fits;
    };
    for (const Row& row : {Row{300, true}, Row{1800, true}, Row{2100, false}, Row{5000, false}}) {
        SCOPED_TRACE(row.folderLength);
        const std::wstring folder = L"C:\\" + std::wstring(row.folderLength - 3, L'f');
        const Outcome run = Run({L"/collect", L"/json", L"/out:" + folder});
        EXPECT_EQ(ExitBadOutputFolder, run.exitCode);
        ASSERT_FALSE(run.lines.empty());
        const std::string line = run.lines.back();
        EXPECT_LT(line.size(), 2048u);
        const nlohmann::json json = nlohmann::json::parse(line);
        EXPECT_EQ(ExitBadOutputFolder, json["exitCode"]);
        if (row.fits) {
            ASSERT_EQ(1u, json["warnings"].size()) << line.substr(0, 200);
            EXPECT_EQ("/out:" + WideToUtf8(folder) + ": is longer than 243 characters, the longest folder the registry "
                      "export can write into",
                      json["warnings"][0]);
            EXPECT_FALSE(json.contains("warningsLeftOff")) << line.substr(0, 200);
        } else {
            EXPECT_TRUE(json["warnings"].empty()) << line.substr(0, 200);
            EXPECT_EQ(1, json["warningsLeftOff"]) << line.substr(0, 200);
        }
    }
}

} // namespace
