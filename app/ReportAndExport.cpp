/*
 * Gathers the dialog's report and exports the product's registry keys. BuildMachineInfo and
 * UpdateProductInfo each fill one member text, and SaveProductInfo writes both to a file, so it
 * comes after them. ExportRegistry uses neither text and goes through the session's lock. Failures
 * are shown to the user, and only UpdateProductInfo also returns a code.
 */
#include "app/KelvoInfoCollectToolMFCDlg.h"

#include "core/MachineInfo.h"
#include "core/Platform.h"
#include "core/ToolLog.h"
#include "product/ProductReport.h"

void CKelvoInfoCollectToolMFCDlg::BuildMachineInfo()
{
    MachineFacts facts;
    // A failure here, or in reading the group below, only warns: the text is still built from what
    // the facts hold.
    if (!GetOsVersionInfo(facts.kernel, facts.osName))
        ShowWarningBox(L"Failed to obtain system information");
    facts.os64Bit = IsOs64Bit();
    // The product is told 2 for a 64-bit Windows and 1 for a 32-bit one.
    session->Product().SetOsBitness(facts.os64Bit ? 2 : 1);
    ReadSystemFacts(facts); // processor, memory and long mode
    // Appended, not assigned: text already in systemInfoText stays in front.
    systemInfoText += FormatMachineInfo(facts);

    std::wstring group;
    if (!GetUserGroup(group))
        ShowWarningBox(L"Failed to obtain user group.");
    systemInfoText += L"User group: " + group + L"\n";
}

void CKelvoInfoCollectToolMFCDlg::ExportRegistry(const std::wstring& folder)
{
    struct ExportRow {
        const wchar_t* keyName;
        const wchar_t* fileName;
        const wchar_t* failureText;
    };
    static const ExportRow rows[] = {
        {L"Preferences", L"/Preferences.reg", L"Export registry-Preferences failure."},
        {L"Advanced", L"/Advance.reg", L"Export registry-Advanced failure."},
    };
    const ToolLogOperation operation;
    for (const ExportRow& row : rows) {
        // The export reads the root key chosen before it: both under the session's lock at once.
        const ErrorCode code = session->Exclusive([&](IGetProductRegInfo& product) {
            product.SetRootKey(1);
            return product.ExportRegistryKey(row.keyName, folder + row.fileName);
        });
        // Each row reports its own failure, and the loop goes on to the next key.
        if (code != Success)
            ShowResultMessage(row.failureText, code);
    }
}

ErrorCode CKelvoInfoCollectToolMFCDlg::UpdateProductInfo()
{
    // Emptied first, so a product that is not installed leaves no text of an earlier call behind.
    productInfoText.clear();
    ProductInfo info;
    IGetProductRegInfo& product = session->Product();
    const ErrorCode code = product.GetProductInfo(info);
    if (code == UninstallFailure) {
        ShowResultMessage(product.GetProductName() + L" is not installed", Success);
        return UninstallFailure;
    }
    // Unlike the not-installed case, this one goes on: the text is formatted from whatever info
    // holds, and the caller still gets the code.
    if (code != Success)
        ShowResultMessage(L"get product info failure.", code);
    productInfoText = FormatProductInfo(info);
    return code;
}

void CKelvoInfoCollectToolMFCDlg::SaveProductInfo(const std::wstring& folder)
{
    if (!WriteProductReport(folder + L"\\KelvoPDFEditorInfo.txt", systemInfoText, productInfoText))
        ShowResultMessage(L"Save product information error.", Success);
}
