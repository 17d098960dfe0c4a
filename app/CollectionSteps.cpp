/*
 * Gathers machine and product facts as text, exports two registry keys and writes the text to a
 * report file. BuildMachineInfo and ReadProductInfo each make one half of the report, and
 * SaveProductInfo takes both, so it has to run after them. Failures go to the notices and, where a
 * step has one, into its return code, while the file-writing steps also add a WrittenFile for each
 * file they try.
 */
#include "app/CollectionSteps.h"

#include "core/FileSystem.h"
#include "core/MachineInfo.h"
#include "core/Platform.h"
#include "core/ToolLog.h"
#include "logs/OutputLayout.h"
#include "logs/PathHelpers.h"
#include "product/ProductReport.h"

std::wstring BuildMachineInfo(LoggingSession& session, const StepNotices& notices, MachineFacts& facts)
{
    facts = MachineFacts();
    if (!GetOsVersionInfo(facts.kernel, facts.osName))
        notices.warning(L"Failed to obtain system information");
    facts.os64Bit = IsOs64Bit();
    session.Exclusive()->SetOsBitness(facts.os64Bit ? 2 : 1);
    ReadSystemFacts(facts); // processor, memory and long mode
    std::wstring text = FormatMachineInfo(facts);

    std::wstring group;
    if (!GetUserGroup(group))
        notices.warning(L"Failed to obtain user group.");
    // The line is written even after a failed lookup, so the report keeps the same layout.
    text += L"User group: " + group + L"\n";
    return text;
}

ErrorCode ReadProductInfo(LoggingSession& session, std::wstring& productInfoText, const StepNotices& notices,
                          ProductInfo& info)
{
    // Emptied first, so a return for a missing product leaves the caller an empty text and not one
    // from an earlier call.
    productInfoText.clear();
    info = ProductInfo();
    const ErrorCode code = session.Exclusive()->GetProductInfo(info);
    if (code == UninstallFailure) {
        const std::wstring name = session.Exclusive()->GetProductName(); // not held while the box shows
        notices.result(name + L" is not installed", Success);
        return UninstallFailure;
    }
    // Other failures don't stop the step: the text is still made from what info holds, and the
    // code goes back with it.
    if (code != Success)
        notices.result(L"get product info failure.", code);
    productInfoText = FormatProductInfo(info);
    return code;
}

ErrorCode ExportRegistry(LoggingSession& session, const std::wstring& folder, const StepNotices& notices,
                         std::vector<WrittenFile>& written)
{
    struct ExportRow {
        const wchar_t* keyName;
        const wchar_t* fileName;
        const wchar_t* failureText;
    };
    static const ExportRow rows[] = {
        {L"Preferences", PreferencesExportName, L"Export registry-Preferences failure."},
        {L"Advanced", AdvancedExportName, L"Export registry-Advanced failure."},
    };
    const ToolLogOperation operation;
    ErrorCode first = Success;
    for (const ExportRow& row : rows) {
        const ErrorCode code = session.Exclusive()->ExportRegistryKey(row.keyName, folder + L"/" + row.fileName);
        // A failure doesn't end the loop: the next key is still tried, and the entry in written
        // carries the code and text of the one that failed.
        if (code != Success)
            notices.result(row.failureText, code);
        written.push_back({row.fileName, code, code == Success ? std::wstring() : row.failureText});
        KeepFirstFailure(first, code);
    }
    return first;
}

ErrorCode SaveProductInfo(const std::wstring& folder, const std::wstring& systemInfoText,
                          const std::wstring& productInfoText, const StepNotices& notices,
                          std::vector<WrittenFile>& written)
{
    if (WriteProductReport(folder + L"\\" + ProductReportName, systemInfoText, productInfoText)) {
        written.push_back({ProductReportName, Success, std::wstring()});
        return Success;
    }
    // The box has always shown this without a code; the caller still learns of the failure.
    notices.result(L"Save product information error.", Success);
    written.push_back({ProductReportName, WriteFileFailure, L"Save product information error."});
    return WriteFileFailure;
}
