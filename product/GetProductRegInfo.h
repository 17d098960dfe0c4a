#pragma once
#include "core/UserProfile.h"
#include "product/IGetProductRegInfo.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Which registry a read works on: the machine's (HKEY_LOCAL_MACHINE) or the run's user's
// (HKEY_CURRENT_USER for the user running the tool, a key below HKEY_USERS for another).
enum class RegistryRoot { Machine, User };

// The product registry object: detection of the installed product (Windows Installer, the
// machine key, the process list), the per-user log switches and the registry export.
//
// Every read names its root: detection reads the machine's registry, the switches and the export
// the user's. Under HKEY_LOCAL_MACHINE the view follows installerPlatform (2: 64-bit view,
// 1: 32-bit view, 0: no flag, which for this 32-bit program is the 32-bit view), and keys below
// "SOFTWARE\" are rewritten into "SOFTWARE\WOW6432Node\" unless the installation is 64-bit or
// Windows is 32-bit. Nothing here shows anything; results are ErrorCode values, and each step is
// written to the tool log.
class GetProductRegInfo : public IGetProductRegInfo {
public:
    // Asks Windows Installer whether the editor is installed; when it is, productType is 1 and
    // installerPlatform is known. Never fails.
    // userRegistry: the registry of the user whose switches these are (the run's profile).
    explicit GetProductRegInfo(UserRegistry userRegistry = UserRegistry());
    ~GetProductRegInfo() override = default;

    void SetProductType(int type) override;
    int GetProductType() override;
    bool IsProductInstalled(int type, wchar_t* productCode) override;
    ErrorCode GetInstalledVersion(std::wstring& version) override;
    int GetInstallerPlatform() override;
    // 1: the user's registry, 0: the machine's, for the GetRegStringValue below; other values
    // change nothing. No other operation reads or changes the choice.
    int SetRootKey(int currentUser) override;
    ErrorCode GetRegStringValue(const std::wstring& key, const std::wstring& valueName, std::wstring& data) override;
    ErrorCode GetProductInfo(ProductInfo& info) override;
    ErrorCode GetLogSwitchStates(bool* debugMode, bool* aipLog, bool* signLog, bool* creatorLog) override;
    ErrorCode SetDebugMode(bool on) override;
    ErrorCode SetAipLog(bool on) override;
    ErrorCode SetSignLog(bool on) override;
    ErrorCode SetCreatorLog(bool on) override;
    ErrorCode CloseAllLogSwitches() override;
    std::wstring GetProductName() override;
    std::wstring GetInstallPath() override;
    int GetEdition() override;
    ErrorCode ExportRegistryKey(std::wstring keyName, std::wstring filePath) override;
    ErrorCode GetProcessMemoryUsage(const std::wstring& imageName, double& megabytes) override;
    void SetOsBitness(int bitness) override;
    ErrorCode GetActionPluginLogPath(std::wstring& path) override;
    std::wstring GetLogSwitchesOnAtStart() override;
    std::vector<std::uint32_t> FindProcessIds(const std::wstring& imageName) override;

    // --- registry primitives
    // The read of GetRegStringValue under a root of the caller's choosing; the interface's
    // GetRegStringValue reads under the root SetRootKey chose last.
    ErrorCode GetRegStringValue(RegistryRoot root, const std::wstring& key, const std::wstring& valueName,
                                std::wstring& data);
    // Reads a string value (at most 129 characters) into text.
    ErrorCode QueryRegValue(RegistryRoot root, const std::wstring& key, const std::wstring& valueName, bool noRedirect,
                            std::wstring& text);
    bool RegValueExists(RegistryRoot root, const std::wstring& key, const std::wstring& valueName, bool noRedirect,
                        bool mapPath);
    // "SOFTWARE\X" -> "SOFTWARE\WOW6432Node\X" unless the installation is 64-bit or Windows 32-bit.
    std::wstring MapToWow64Path(const std::wstring& key);
    // Writes a REG_SZ in the user's registry; with create false an absent value is not created.
    ErrorCode SetCurUserRegStringValue(const std::wstring& key, const std::wstring& valueName, const std::wstring& data,
                                       bool create);

    // Per-version settings key (no root): "SOFTWARE\Kelvo Software\<name>\Perpetual\<major>.0",
    // "...\<name>\Evergreen" or "...\<name> <major>.0" for an unknown edition.
    std::wstring GetVersionKeyPath();

    // Error line for a failed export command, with the thread's last error and its system text.
    void LogShellExecuteFailure(std::uint32_t code);

protected:
    // One switch of CloseAllLogSwitches: sets it to "0" for product `type` when it exists.
    ErrorCode ClearSwitch(int type, const std::wstring& subKey, const std::wstring& valueName, bool fullKey);
    // The product's process image: the editor's for type 1, else the reader's.
    std::wstring GetProcessImageName() const;
    // View flag for HKEY_LOCAL_MACHINE reads, from installerPlatform.
    REGSAM MachineView() const;
    HKEY RootHandle(RegistryRoot root) const;
    // key (no root) as a path below root's handle: the user's keys lie below their HKEY_USERS key.
    std::wstring PathBelowRoot(RegistryRoot root, const std::wstring& key) const;
    // Shared by RegValueExists and SetCurUserRegStringValue: logs and probes one value.
    bool ProbeValue(HKEY root, const std::wstring& key, const std::wstring& valueName, REGSAM view);

    std::wstring editorName = L"Kelvo PDF Editor";
    std::wstring readerName = L"Kelvo PDF Reader";
    // -1 not recorded, 0 was on, 1 was off: odd but kept, the closing message is built from them.
    int readerDebugWasOff = -1;
    int editorDebugWasOff = -1;
    int signLogWasOff = -1;
    int aipLogWasOff = -1;
    int creatorLogWasOff = -1;
    int edition = EditionUnknown;
    int productType = ProductTypeNone;
    int installerPlatform = 0;
    int osBitness = 0;
    UserRegistry userRegistry;
    // The root of the interface's GetRegStringValue alone, as SetRootKey chose it.
    RegistryRoot rootKey = RegistryRoot::User;
    ProductInfo productInfo;
};
