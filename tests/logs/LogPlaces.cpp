#include "tests/logs/LogPlaces.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/PathText.h"
#include "core/ReplaceAll.h"
#include "core/ShellFolders.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRegistry.h"

#include <windows.h>
#include <shlobj.h>

namespace {

// Deleted with everything below it in HKEY_CURRENT_USER before and after each test, so the account
// running the tests loses any settings it had there.
const wchar_t kVendorKey[] = L"SOFTWARE\\Kelvo Software";

// The result carries its own trailing backslash, so it can stand directly before a folder name. A
// perpetual edition gives "Kelvo Software\Perpetual\Kelvo PDF Editor"; the other variants give an
// empty text and the path simply has no edition level.
const wchar_t* EditionFolder(StandInVariant variant)
{
    switch (variant) {
    case StandInVariant::Editor64Evergreen:
    case StandInVariant::Editor32Evergreen: return L"Evergreen\\";
    case StandInVariant::Editor64Perpetual:
    case StandInVariant::Editor32Perpetual: return L"Perpetual\\";
    default: return L"";
    }
}

// Catches the error for one place, so that a file still held open does not keep WipePlaces from
// removing the places after it.
void RemoveQuietly(const std::wstring& path)
{
    try {
        FileSystem::RemoveTree(path);
    } catch (const FileSystem::Error&) {
        // Wiped again by the next test's set-up.
    }
}

// Walks with two paths: folder is where to read, relative is the name under which the entry is
// stored. It starts empty, so the first level is stored as "glog" and the next as "glog\app.log".
void ReadTreeInto(const std::wstring& folder, const std::wstring& relative, LogPlaces::Tree& tree)
{
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        const std::wstring name = relative.empty() ? entry.name : relative + L"\\" + entry.name;
        if (FileSystem::IsDirectory(entry.path)) {
            tree.folders.insert(name);
            // A linked folder is listed but not entered; otherwise a link back up the tree would
            // make this recursion endless.
            if (!entry.isLink())
                ReadTreeInto(entry.path, name, tree);
        } else {
            tree.files[name] = FileSystem::ReadWholeFile(entry.path);
        }
    }
}

// Tool-log files of the output folder are not part of the collected layout.
bool IsToolLog(const std::wstring& relative)
{
    // Searching backwards from position 0 can only match at the start, so this is a prefix test: a
    // file of that name in a subfolder still counts as collected.
    return relative.rfind(L"toollog_", 0) == 0;
}

} // namespace

std::string ReadFileText(const std::wstring& path)
{
    return FileSystem::ReadWholeFile(path);
}

void LogPlaces::SetUp()
{
    // Before anything logs: lines written before the log has a folder go to the drive's root.
    toolLog_ = std::make_unique<PrivateToolLog>();
    // The product's per-user settings and switches start absent, whatever an earlier test that
    // was ended midway left in the prefix: nothing outside the tests writes them there.
    DeleteRegTree(HKEY_CURRENT_USER, 0, kVendorKey);

    // The product has to be in place before its registry information is read. The manager made
    // further down gets regInfo as a plain pointer, so regInfo must outlive it.
    product = std::make_unique<StandInProduct>(variant_);
    regInfo = std::make_unique<GetProductRegInfo>();
    ProductInfo info;
    ASSERT_EQ(Success, regInfo->GetProductInfo(info));

    // CSIDL_APPDATA names the Roaming folder; its parent holds both Local and Roaming, which the
    // paths below are built from.
    appData = ParentPath(ShellFolderPath(CSIDL_APPDATA));
    localProduct = appData + L"\\Local\\Kelvo PDF Editor";
    roamingVendor = appData + L"\\Roaming\\Kelvo Software";
    roamingProduct = roamingVendor + L"\\" + EditionFolder(variant_) + L"Kelvo PDF Editor";
    temp = appData + L"\\Local\\Temp";
    desktop = ShellFolderPath(CSIDL_DESKTOP);
    serviceLog = L"C:\\ProgramData\\Kelvo Software\\Kelvo PDF Editor\\Kelvo Service\\Log";
    // This path ends in a backslash, unlike the other places, so names are appended to it
    // directly.
    install = product->installPath();
    flowbench = ShellFolderPath(CSIDL_PERSONAL) + L"\\Flowbench\\Logs";
    output = desktop + L"\\KelvoExtractInfo";
    // Every place below is wiped: never below a folder the shell could not name.
    ASSERT_FALSE(appData.empty() || desktop.empty() || ShellFolderPath(CSIDL_PERSONAL).empty());
    WipePlaces();

    manager = std::make_unique<LogFileManager>(regInfo.get(), RunningUserProfile());
    manager->SetSavePath(output);
    user = manager->UserName().Account();
    // PlantSpread names a file after the account; an empty name would turn it into ".log".
    ASSERT_FALSE(user.empty());
    toolLog_->HideNames(manager->UserName());
}

// Gives a path as the tool log is expected to show it, with the account name hidden: for the
// account "tester", C:\Users\tester\a.log becomes C:\Users\***\a.log.
std::string LogPlaces::Logged(const std::wstring& path) const
{
    return ReplaceAll(WideToUtf8(path), WideToUtf8(user), "***");
}

void LogPlaces::TearDown()
{
    // The tool log can have its file in the output folder, which the wipe deletes, so it is closed
    // first.
    ToolLog::instance().close();
    manager.reset();
    WipePlaces();
    DeleteRegTree(HKEY_CURRENT_USER, 0, kVendorKey);
    regInfo.reset();
    product.reset();
    toolLog_.reset();
}

void LogPlaces::WipePlaces()
{
    // The product's own folders go whole, but the desktop and Temp also hold things that are not
    // the tests', so files there are named one by one. A file newly planted in either must be
    // added here, or it stays behind for the next test.
    for (const std::wstring& place :
         {localProduct, roamingVendor, appData + L"\\Local\\Microsoft\\MSIPC", std::wstring(L"C:\\ProgramData\\Kelvo Software"),
          output, ParentPath(flowbench), desktop + L"\\Tagwise.Log", desktop + L"\\Quillmark.Log", desktop + L"\\Glancer.log",
          temp + L"\\log.txt", temp + L"\\install_steps.log", temp + L"\\KelPrint", temp + L"\\Kelvo_PDF_Editor_123.log",
          temp + L"\\Kelvo_PDF_Editor_123.txt", temp + L"\\other.log"})
        RemoveQuietly(place);
}

void LogPlaces::RegisterActionPluginLogFolder(const std::wstring& folder)
{
    const std::wstring key = regInfo->GetVersionKeyPath() + L"\\plugins\\Flowbench";
    UniqueKey handle;
    // A failed ASSERT leaves only this function: the test is marked as failed, but its caller
    // carries on.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                             handle.put(), nullptr));
    // The size of a REG_SZ value is in bytes and includes the closing null: "C:\Logs" has 7
    // characters and is stored as 8 * 2 = 16 bytes.
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(handle.get(), L"LogPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))));
}

void LogPlaces::PlantSpread()
{
    const std::wstring aip = roamingVendor + L"\\" + EditionFolder(variant_) + L"AIP";
    const std::wstring composer = roamingVendor + L"\\" + EditionFolder(variant_) + L"Kelvo PDF Creator\\Composer-Log";
    const std::wstring userFile = user + L".log"; // named like the user: hidden in the tool log
    // Each row holds the file's source, its place in the output (empty if it is not collected) and
    // whether the clean-up leaves it alone. The last two are independent: old.dmp is collected and
    // kept, while Kelvo_PDF_Editor_123.txt is not collected but cleared.
    planted = {
        // whole folders, with subfolders
        {localProduct + L"\\glog\\app.log", L"glog\\app.log", false},
        {localProduct + L"\\glog\\2024\\03\\trace.bin", L"glog\\2024\\03\\trace.bin", false},
        {roamingVendor + L"\\AIP\\mip\\mip.log", L"AIP\\mip.log", false},
        {roamingVendor + L"\\AIP\\mip\\policy\\policy.json", L"AIP\\policy\\policy.json", false},
        {aip + L"\\aip.log", L"AIP\\aip.log", false},
        {aip + L"\\inner\\label.txt", L"AIP\\inner\\label.txt", false},
        {composer + L"\\composer.log", L"Composer-Log\\composer.log", false},
        {roamingProduct + L"\\CaptureLog\\capture.log", L"CaptureLog\\capture.log", false},
        {appData + L"\\Local\\Microsoft\\MSIPC\\Logs\\msipc.ipclog", L"RMS\\msipc.ipclog", false},
        {roamingProduct + L"\\Log\\" + userFile, L"AppdataRoaming\\" + userFile, false},
        {roamingProduct + L"\\Log\\plugins\\sign.log", L"AppdataRoaming\\plugins\\sign.log", false},
        // filtered folders: only their own files, never their subfolders
        {serviceLog + L"\\update.txt", L"Update\\update.txt", false},
        {serviceLog + L"\\update.log", L"", true},
        {localProduct + L"\\editor.log", L"AppdataLocal\\editor.log", false},
        {localProduct + L"\\EDITOR2.LOG", L"AppdataLocal\\EDITOR2.LOG", false},
        {localProduct + L"\\editor.log.1", L"", true},
        {localProduct + L"\\settings.ini", L"", true},
        {localProduct + L"\\sub\\deep.log", L"", true},
        {localProduct + L"\\CRASH.DMP", L"Dump\\CRASH.DMP", false},
        {localProduct + L"\\CRASHLOG.TXT", L"Dump\\CRASHLOG.TXT", false},
        {localProduct + L"\\old.dmp", L"Dump\\old.dmp", true},
        {localProduct + L"\\notes.txt", L"Dump\\notes.txt", true},
        {install + L"Kelvo Service\\service.txt", L"service.txt", false},
        {install + L"Kelvo Service\\service.log", L"", true},
        {temp + L"\\KelPrint\\print.log", L"KelPrint\\print.log", false},
        {temp + L"\\KelPrint\\print.txt", L"", true},
        {temp + L"\\KelPrint\\old\\older.log", L"", true},
        {flowbench + L"\\flow.log", L"Flowbench\\flow.log", false},
        {flowbench + L"\\flow.txt", L"", true},
        // name part in the Temp folder: collected only as .log; "Clear logs" clears any extension
        {temp + L"\\Kelvo_PDF_Editor_123.log", L"Temp\\Kelvo_PDF_Editor_123.log", false},
        {temp + L"\\Kelvo_PDF_Editor_123.txt", L"", false},
        {temp + L"\\other.log", L"", true},
        // single files
        {desktop + L"\\Tagwise.Log", L"AIP\\Tagwise.Log", false},
        {roamingProduct + L"\\RiVurUred\\rivurured.log", L"rivurured.log", false},
        {roamingProduct + L"\\RiVurUred\\other.log", L"", true},
        {temp + L"\\log.txt", L"Temp\\log.txt", false},
        {temp + L"\\install_steps.log", L"Temp\\install_steps.log", false},
        {desktop + L"\\Quillmark.Log", L"Quillmark.Log", false},
        // macros: top-level ones into Macros, a subfolder's beside it; never cleared
        {roamingProduct + L"\\macros\\stamp.macro", L"Macros\\stamp.macro", true},
        {roamingProduct + L"\\macros\\readme.txt", L"", true},
        {roamingProduct + L"\\macros\\Team\\team.MACRO", L"Team\\team.MACRO", true},
        {roamingProduct + L"\\macros\\Team\\deep\\deep.macro", L"Team\\deep\\deep.macro", true},
        {roamingProduct + L"\\macros\\Team\\notes.txt", L"", true},
    };
    // Each file contains its own source path, so a copy taken from the wrong place differs in
    // content even when its name is right.
    for (const PlantedFile& file : planted)
        WriteTestFile(file.source, "planted " + WideToUtf8(file.source));

    // Empty folders of whole-folder and macro rows are recreated in the output.
    FileSystem::MakeDirectories(localProduct + L"\\glog\\empty");
    FileSystem::MakeDirectories(roamingProduct + L"\\macros\\Empty");
    // A subfolder of macros lands at the top of the output, so macros\Empty is expected as "Empty"
    // and not below "Macros".
    plantedEmptyFolders = {L"glog\\empty", L"Empty"};
    RegisterActionPluginLogFolder(flowbench);
}

// Keeps the tool-log files that ReadTree leaves out.
LogPlaces::Tree LogPlaces::ReadTreeWithToolLogs(const std::wstring& folder)
{
    Tree tree;
    ReadTreeInto(folder, L"", tree);
    return tree;
}

LogPlaces::Tree LogPlaces::ReadTree(const std::wstring& folder)
{
    Tree tree;
    ReadTreeInto(folder, L"", tree);
    // erase returns the entry after the removed one, so the loop advances in exactly one of the
    // two branches; stepping on from an erased entry would be invalid.
    for (auto it = tree.files.begin(); it != tree.files.end();)
        it = IsToolLog(it->first) ? tree.files.erase(it) : std::next(it);
    return tree;
}

LogPlaces::Tree LogPlaces::ExpectedOutput() const
{
    Tree tree;
    // Cuts the path at each backslash from the right: "glog\2024\03\trace.bin" adds
    // "glog\2024\03", "glog\2024" and "glog". The full path itself is not added.
    const auto addParents = [&tree](std::wstring relative) {
        for (std::size_t end = relative.find_last_of(L'\\'); end != std::wstring::npos;
             end = relative.find_last_of(L'\\', end - 1)) {
            tree.folders.insert(relative.substr(0, end));
            // For a backslash at position 0, end - 1 would wrap round to the largest value and the
            // search would find the same backslash again without end.
            if (end == 0)
                break;
        }
    };
    for (const PlantedFile& file : planted) {
        // A file that is not collected must not add its parent folders to the expected tree
        // either.
        if (file.collectedAs.empty())
            continue;
        // Places in the output must be unique among the planted files; a second file with the same
        // place would replace the first here.
        tree.files[file.collectedAs] = "planted " + WideToUtf8(file.source);
        addParents(file.collectedAs);
    }
    for (const std::wstring& folder : plantedEmptyFolders) {
        // addParents adds only what lies above a path, so the empty folder itself is inserted
        // separately.
        tree.folders.insert(folder);
        addParents(folder);
    }
    return tree;
}

