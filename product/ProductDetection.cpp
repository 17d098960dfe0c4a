/*
 * Detects the installed product and gathers its description from Windows Installer, the machine's
 * registry and the process list. GetProductInfo drives the work: it settles the installer
 * platform, then reads version, edition, language and install path, and finally the memory in use.
 * What it learns stays in the object, where GetInstallPath, GetEdition and GetVersionKeyPath pick
 * it up, so those depend on an earlier successful load for the current product type.
 */
#include "product/GetProductRegInfo.h"

#include "core/ToolLog.h"
#include "product/ProductConstants.h"

#include <msi.h>

#include <cwchar>
#include <iomanip>
#include <sstream>

// Takes the first product Windows Installer lists under the upgrade code; any type but the
// reader's looks for the editor. A non-null productCode needs the full ProductCodeBufferLength,
// because wcsncpy fills the unused rest with zeros.
bool GetProductRegInfo::IsProductInstalled(int type, wchar_t* productCode)
{
    const wchar_t* upgradeCode =
        type == ProductTypeReader ? ProductConstants::ReaderUpgradeCode : ProductConstants::EditorUpgradeCode;
    wchar_t found[ProductConstants::ProductCodeBufferLength] = {};
    if (MsiEnumRelatedProductsW(upgradeCode, 0, 0, found) != ERROR_SUCCESS)
        return false;
    if (productCode != nullptr) {
        std::wcsncpy(productCode, found, ProductConstants::ProductCodeBufferLength - 1);
        productCode[ProductConstants::ProductCodeBufferLength - 1] = L'\0';
    }
    return true;
}

// Any type but the editor's, ProductTypeNone included, gives the reader's name.
std::wstring GetProductRegInfo::GetProductName()
{
    return productType == ProductTypeEditor ? editorName : readerName;
}

std::wstring GetProductRegInfo::GetProcessImageName() const
{
    return productType == ProductTypeEditor ? ProductConstants::EditorImage : ProductConstants::ReaderImage;
}

std::wstring GetProductRegInfo::GetInstallPath()
{
    return productInfo.installPath;
}

int GetProductRegInfo::GetEdition()
{
    return edition;
}

int GetProductRegInfo::GetInstallerPlatform()
{
    // The probes use the view of the platform known so far and never rewrite the path.
    const std::wstring name = GetProductName();
    const std::wstring key = ProductConstants::VendorKey + name;
    // The order matters: bWin64Installer is asked for first, so an installation that has both
    // values counts as 64-bit.
    if (RegValueExists(RegistryRoot::Machine, key, L"bWin64Installer", false, false))
        return 2;
    if (RegValueExists(RegistryRoot::Machine, key, L"InstallAppName", false, false))
        return 1;
    // The WOW6432Node path is spelled out here because mapPath is false and the probe takes the
    // key as given.
    if (RegValueExists(RegistryRoot::Machine, ProductConstants::Wow64VendorKey + name, L"InstallAppName", false, false))
        return 1;
    return 0;
}

// The product code doubles as the name of the product's key below Uninstall. version is changed
// only on Success.
ErrorCode GetProductRegInfo::GetInstalledVersion(std::wstring& version)
{
    wchar_t productCode[ProductConstants::ProductCodeBufferLength] = {};
    if (!IsProductInstalled(productType, productCode))
        return UninstallFailure;
    std::wstring text;
    const std::wstring key = ProductConstants::UninstallKey + std::wstring(productCode);
    const ErrorCode code = GetRegStringValue(RegistryRoot::Machine, key, L"DisplayVersion", text);
    if (code == Success)
        version = text;
    return code;
}

ErrorCode GetProductRegInfo::GetProductInfo(ProductInfo& info)
{
    // Must come before the other machine reads, whose registry view and path rewriting follow
    // installerPlatform.
    installerPlatform = GetInstallerPlatform();
    info.platform = installerPlatform == 1 ? L"x86" : L"x64";
    const std::wstring base = ProductConstants::VendorKey + GetProductName();

    std::wstring text;
    ErrorCode code = GetInstalledVersion(text);
    LogLine(LogLevel::Info) << "intall version:" << text;
    if (code != Success)
        return code;
    info.version = text;

    code = GetRegStringValue(RegistryRoot::Machine, base, L"bEvergreen", text);
    // A missing bEvergreen is no failure: the edition is unknown, and GetVersionKeyPath then uses
    // the "<name> <major>.0" form.
    if (code == RegistryKeyNotExist) {
        edition = EditionUnknown;
        info.subscription = false;
    } else if (code != Success) {
        return code;
    } else {
        info.subscription = text == L"1";
        edition = info.subscription ? EditionEvergreen : EditionPerpetual;
    }

    code = GetRegStringValue(RegistryRoot::Machine, base, L"packagelang", text);
    if (code != Success)
        return code;
    info.language = text;

    code = GetRegStringValue(RegistryRoot::Machine, base, L"InstallPath", text);
    if (code != Success)
        return code;
    // The empty test comes first because back() must not be called on an empty string.
    // "C:\Apps\Kelvo" gains a backslash, while "C:/Apps/" stays as it is.
    if (text.empty() || (text.back() != L'\\' && text.back() != L'/'))
        text += L'\\';
    info.installPath = text;

    info.productName = GetProductName();

    double megabytes = 0.0;
    code = GetProcessMemoryUsage(GetProcessImageName(), megabytes);
    if (code == Success) {
        std::wostringstream usage;
        usage << std::fixed << std::setprecision(2) << megabytes << L"MB";
        info.memoryUsage = usage.str();
    } else if (code == GetProcessIdFailure) {
        info.memoryUsage = GetProductName() + L" not running";
    } else if (code == GetMemoryInfoFailure) {
        // Running where its memory cannot be read (elevated, another session): running all the
        // same, and no reason to fail the product's information.
        info.memoryUsage = GetProductName() + L" running, memory not readable";
    } else {
        return code;
    }

    // Stored only after every step has passed, so a load that fails leaves the previous version
    // and install path in productInfo.
    productInfo = info;
    return Success;
}

std::wstring GetProductRegInfo::GetVersionKeyPath()
{
    const std::wstring& version = productInfo.version;
    // "13.1.2" gives "13.0". Without a dot, find returns npos and substr takes the whole text, so
    // "13" gives "13.0" as well.
    const std::wstring major = version.substr(0, version.find(L'.')) + L".0";
    std::wstring path = ProductConstants::VendorKey + GetProductName();
    switch (edition) {
    case EditionPerpetual: path += L"\\Perpetual\\" + major; break;
    case EditionEvergreen: path += L"\\Evergreen"; break;
    default: path += L" " + major; break;
    }
    return path;
}
