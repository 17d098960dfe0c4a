#pragma once
#include "logs/LogFileManager.h"
#include "product/GetProductRegInfo.h"
#include "tests/support/StandInProduct.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolLogReader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The product's real log places for one test: the stand-in editor installed by msiexec, the Wine
// user's own folders (AppData, Temp, Desktop), C:\ProgramData and the action plug-in's log folder
// registered under HKCU. Every place, and the product's per-user key (HKCU\Software\Kelvo
// Software), is wiped before the test and again after it: a test starts from the same state even
// after an earlier one was ended midway, and leaves the prefix as it was found.
class LogPlaces : public ::testing::Test {
protected:
    explicit LogPlaces(StandInVariant variant = StandInVariant::Editor64Evergreen) : variant_(variant) {}
    void SetUp() override;
    void TearDown() override;

    // Registers the action plug-in's log folder (HKCU, version key + "\plugins\Flowbench").
    void RegisterActionPluginLogFolder(const std::wstring& folder);

    // A file planted for a test: where it lies, where a collection puts it ("" when it is not
    // collected), and whether the clean-up leaves it.
    struct PlantedFile {
        std::wstring source;
        std::wstring collectedAs; // relative to the output folder
        bool survivesClear;
        // The clean-up after a collection deletes only what the collection took.
        bool survivesCollection() const { return survivesClear || collectedAs.empty(); }
    };
    // Plants a realistic spread over every row's place: matching and non-matching extensions,
    // name parts, subfolders, empty folders and a file named like the user. Registers the action
    // plug-in's folder.
    void PlantSpread();

public:
    // Every file below folder, relative path to content, and every folder below it.
    struct Tree {
        std::map<std::wstring, std::string> files;
        std::set<std::wstring> folders;
    };

protected:
    static Tree ReadTree(const std::wstring& folder);
    // ReadTree with the tool-log files too: what an archive of the folder must hold.
    static Tree ReadTreeWithToolLogs(const std::wstring& folder);
    // The layout a collection of PlantSpread() must give (tool-log files left out).
    Tree ExpectedOutput() const;

    // Lines of the tool log written since the last call.
    std::vector<std::string> NewToolLogLines() { return toolLog_->NewLines(); }
    // A path as the tool log shows it: UTF-8, the user's name hidden.
    std::string Logged(const std::wstring& path) const;

    std::unique_ptr<StandInProduct> product;
    std::unique_ptr<GetProductRegInfo> regInfo;
    std::unique_ptr<LogFileManager> manager;

    std::wstring user;           // the logon name
    std::wstring appData;        // C:\users\<name>\AppData
    std::wstring localProduct;   // appData\Local\Kelvo PDF Editor
    std::wstring roamingVendor;  // appData\Roaming\Kelvo Software
    std::wstring roamingProduct; // through the edition folder
    std::wstring temp;           // appData\Local\Temp
    std::wstring desktop;
    std::wstring serviceLog;     // C:\ProgramData\Kelvo Software\Kelvo PDF Editor\Kelvo Service\Log
    std::wstring install;        // ends with '\'
    std::wstring flowbench;      // the action plug-in's log folder
    std::wstring output;         // Desktop\KelvoExtractInfo, the manager's save path

    std::vector<PlantedFile> planted;
    std::vector<std::wstring> plantedEmptyFolders; // relative output folders they become

    // Removes everything planted or collected; the set-up and tear-down call it too.
    void WipePlaces();

private:
    StandInVariant variant_;
    std::unique_ptr<PrivateToolLog> toolLog_;
};

// Files in the output folder and the planted spread, read back.
std::string ReadFileText(const std::wstring& path);
