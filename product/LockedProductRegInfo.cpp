/*
 * Forwards each interface operation to the wrapped object while the shared lock is held. Every
 * method passes Locked a lambda, which Locked calls once with the inner object after taking the
 * mutex, and the result travels back as the method's own. The lambdas capture by reference, which
 * holds because they have finished before the method returns. Two calls in a row are two separate
 * lock periods, so another thread can get in between them.
 */
#include "product/LockedProductRegInfo.h"

// Locked deduces its return type from the lambda, here void, so the return statement is valid in a
// void method too.
void LockedProductRegInfo::SetProductType(int type)
{
    return Locked([&](IGetProductRegInfo& product) { return product.SetProductType(type); });
}

int LockedProductRegInfo::GetProductType()
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetProductType(); });
}

bool LockedProductRegInfo::IsProductInstalled(int type, wchar_t* productCode)
{
    return Locked([&](IGetProductRegInfo& product) { return product.IsProductInstalled(type, productCode); });
}

ErrorCode LockedProductRegInfo::GetInstalledVersion(std::wstring& version)
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetInstalledVersion(version); });
}

int LockedProductRegInfo::GetInstallerPlatform()
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetInstallerPlatform(); });
}

// The chosen root outlasts this call: another thread may change it before the caller's next
// GetRegStringValue, unless the caller holds the same recursive mutex around both.
int LockedProductRegInfo::SetRootKey(int currentUser)
{
    return Locked([&](IGetProductRegInfo& product) { return product.SetRootKey(currentUser); });
}

ErrorCode LockedProductRegInfo::GetRegStringValue(const std::wstring& key, const std::wstring& valueName, std::wstring& data)
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetRegStringValue(key, valueName, data); });
}

// The whole load runs under one lock, so no other locked call sees the new edition beside the old
// version.
ErrorCode LockedProductRegInfo::GetProductInfo(ProductInfo& info)
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetProductInfo(info); });
}

ErrorCode LockedProductRegInfo::GetLogSwitchStates(bool* debugMode, bool* aipLog, bool* signLog, bool* creatorLog)
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetLogSwitchStates(debugMode, aipLog, signLog, creatorLog); });
}

ErrorCode LockedProductRegInfo::SetDebugMode(bool on)
{
    return Locked([&](IGetProductRegInfo& product) { return product.SetDebugMode(on); });
}

ErrorCode LockedProductRegInfo::SetAipLog(bool on)
{
    return Locked([&](IGetProductRegInfo& product) { return product.SetAipLog(on); });
}

ErrorCode LockedProductRegInfo::SetSignLog(bool on)
{
    return Locked([&](IGetProductRegInfo& product) { return product.SetSignLog(on); });
}

ErrorCode LockedProductRegInfo::SetCreatorLog(bool on)
{
    return Locked([&](IGetProductRegInfo& product) { return product.SetCreatorLog(on); });
}

// The inner object switches its product type back and forth during this call; holding the lock
// throughout hides that from other threads using the wrapper.
ErrorCode LockedProductRegInfo::CloseAllLogSwitches()
{
    return Locked([&](IGetProductRegInfo& product) { return product.CloseAllLogSwitches(); });
}

std::wstring LockedProductRegInfo::GetProductName()
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetProductName(); });
}

std::wstring LockedProductRegInfo::GetInstallPath()
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetInstallPath(); });
}

int LockedProductRegInfo::GetEdition()
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetEdition(); });
}

ErrorCode LockedProductRegInfo::ExportRegistryKey(std::wstring keyName, std::wstring filePath)
{
    // The parameters are this method's own copies and the lambda runs just once, so both strings
    // can be moved on instead of copied again.
    return Locked([&](IGetProductRegInfo& product) {
        return product.ExportRegistryKey(std::move(keyName), std::move(filePath));
    });
}

ErrorCode LockedProductRegInfo::GetProcessMemoryUsage(const std::wstring& imageName, double& megabytes)
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetProcessMemoryUsage(imageName, megabytes); });
}

void LockedProductRegInfo::SetOsBitness(int bitness)
{
    return Locked([&](IGetProductRegInfo& product) { return product.SetOsBitness(bitness); });
}

ErrorCode LockedProductRegInfo::GetActionPluginLogPath(std::wstring& path)
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetActionPluginLogPath(path); });
}

std::wstring LockedProductRegInfo::GetLogSwitchesOnAtStart()
{
    return Locked([&](IGetProductRegInfo& product) { return product.GetLogSwitchesOnAtStart(); });
}

// Waits for the lock like the rest, although the inner search reads only the system's process
// list.
std::vector<std::uint32_t> LockedProductRegInfo::FindProcessIds(const std::wstring& imageName)
{
    return Locked([&](IGetProductRegInfo& product) { return product.FindProcessIds(imageName); });
}
