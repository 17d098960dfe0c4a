#include "logs/LogFileManager.h"

#include "core/FileSystem.h"

// Where the product and its companions write logs, dumps and traces, in collection order.
// Only the product name, edition, install folder and the action plug-in's log folder vary.
std::vector<LogSource> LogFileManager::BuildLogSources()
{
    const std::wstring productName = regInfo_->GetProductName();
    const std::wstring appDataRoot = profile_.AppDataRoot();
    const std::wstring desktop = UserFolderPath(profile_, 0);
    const std::wstring temp = UserFolderPath(profile_, 1);
    const std::wstring localProduct = profile_.localAppData + L"\\" + productName;
    const std::wstring rightsManagementLogs = profile_.localAppData + L"\\Microsoft\\MSIPC\\Logs";
    const std::wstring roamingProduct = RoamingProductFolder(productName);
    const std::wstring installFolder = regInfo_->GetInstallPath(); // ends with its separator
    const std::wstring labelProtectionLogs = appDataRoot + L"\\Roaming\\Kelvo Software\\AIP\\mip";

    // Only the text counts: an unreadable value leaves it empty.
    std::wstring actionPluginLogs;
    regInfo_->GetActionPluginLogPath(actionPluginLogs);

    std::vector<LogSource> rows = {
        {localProduct + L"\\glog", WholeFolder, L""},
        {ServiceLogFolder(), TextFilesInFolder, L"Update"},
        {labelProtectionLogs, WholeFolder, L"AIP"},
        {localProduct, LogFilesInFolder, L"AppdataLocal"},
        {installFolder + L"Kelvo Service", TextFilesInFolder, L""},
        {RoamingProductFolder(L"AIP"), WholeFolder, L""},
        {RoamingProductFolder(L"Kelvo PDF Creator") + L"\\Composer-Log", WholeFolder, L""},
        {roamingProduct + L"\\CaptureLog", WholeFolder, L""},
        {rightsManagementLogs, WholeFolder, L"RMS"},
        {desktop + L"\\Tagwise.Log", SingleFile, L"AIP"},
        {roamingProduct + L"\\RiVurUred\\rivurured.log", SingleFile, L""},
        {temp + L"\\log.txt", SingleFile, L"Temp"},
        {temp + L"\\install_steps.log", SingleFile, L"Temp"},
        {desktop + L"\\Quillmark.Log", SingleFile, L""},
        {desktop + L"\\Glancer.log", SingleFile, L""},
        {roamingProduct + L"\\Log", WholeFolder, L"AppdataRoaming"},
        {temp + L"\\KelPrint", LogFilesInFolder, L"KelPrint"},
        {temp + L"\\Kelvo_PDF_Editor_", FilesByNamePart, L"Temp"},
        {localProduct, CrashReportFolder, L"Dump"},
        {roamingProduct + L"\\macros", MacroFolder, L"Macros"},
    };
    // A file-system error other than "not found" is left to the caller.
    if (!actionPluginLogs.empty() && FileSystem::Exists(actionPluginLogs))
        rows.push_back({actionPluginLogs, LogFilesInFolder, L"Flowbench"});
    return rows;
}
