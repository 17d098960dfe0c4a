#pragma once
#include "product/IGetProductRegInfo.h"

#include <mutex>

// The product registry object as the logging session lends it out: every operation runs under the
// session's lock, so a worker's call and the switch-off at the end of a Windows session never
// interleave inside the object (whose root key and product type are state shared by its calls).
// A call holds the lock only for its own length.
class LockedProductRegInfo : public IGetProductRegInfo {
public:
    LockedProductRegInfo(IGetProductRegInfo& inner, std::recursive_mutex& lock) : inner_(inner), lock_(lock) {}

    void SetProductType(int type) override;
    int GetProductType() override;
    bool IsProductInstalled(int type, wchar_t* productCode) override;
    ErrorCode GetInstalledVersion(std::wstring& version) override;
    int GetInstallerPlatform() override;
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

private:
    // Runs one operation of the inner object under the lock.
    template <typename Operation>
    auto Locked(Operation operation)
    {
        const std::lock_guard<std::recursive_mutex> guard(lock_);
        return operation(inner_);
    }

    IGetProductRegInfo& inner_;
    std::recursive_mutex& lock_;
};
