/*
 * Declares the abstract set of operations through which callers detect a product, read its
 * registry values and turn its log switches on or off, whether they hold the registry object
 * itself or the wrapper that locks around it. The operations share state: a product type is chosen
 * first, GetProductInfo then loads that product's version, edition and paths, and the switch
 * operations build their registry keys from what was loaded.
 */
#pragma once
#include "core/ErrorCode.h"
#include "product/ProductInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// Everything the tool learns from or writes to the registry, Windows Installer and the process
// list. The slot order of the operations is part of the interface: keep it.
class IGetProductRegInfo {
public:
    virtual ~IGetProductRegInfo() = default;                                                      // 0
    // Changing the type calls for a new GetProductInfo before the operations that depend on
    // version, edition or install path, as CloseAllLogSwitches does.
    virtual void SetProductType(int type) = 0;                                                    // 1
    virtual int GetProductType() = 0;                                                             // 2
    // productCode may be null; otherwise it must have room for ProductCodeBufferLength wide
    // characters.
    virtual bool IsProductInstalled(int type, wchar_t* productCode) = 0;                          // 3
    virtual ErrorCode GetInstalledVersion(std::wstring& version) = 0;                             // 4
    virtual int GetInstallerPlatform() = 0;                                                       // 5
    virtual int SetRootKey(int currentUser) = 0;                                                  // 6
    virtual ErrorCode GetRegStringValue(const std::wstring& key, const std::wstring& valueName,
                                        std::wstring& data) = 0;                                  // 7
    virtual ErrorCode GetProductInfo(ProductInfo& info) = 0;                                      // 8
    // A state is written only when its switch is read in that call, so the caller gives all four
    // variables a value beforehand.
    virtual ErrorCode GetLogSwitchStates(bool* debugMode, bool* aipLog, bool* signLog,
                                         bool* creatorLog) = 0;                                   // 9
    virtual ErrorCode SetDebugMode(bool on) = 0;                                                  // 10
    virtual ErrorCode SetAipLog(bool on) = 0;                                                     // 11
    virtual ErrorCode SetSignLog(bool on) = 0;                                                    // 12
    virtual ErrorCode SetCreatorLog(bool on) = 0;                                                 // 13
    virtual ErrorCode CloseAllLogSwitches() = 0;                                                  // 14
    virtual std::wstring GetProductName() = 0;                                                    // 15
    virtual std::wstring GetInstallPath() = 0;                                                    // 16
    virtual int GetEdition() = 0;                                                                 // 17
    virtual ErrorCode ExportRegistryKey(std::wstring keyName, std::wstring filePath) = 0;         // 18
    // Adds to megabytes instead of setting it, so the caller starts from 0.
    virtual ErrorCode GetProcessMemoryUsage(const std::wstring& imageName, double& megabytes) = 0; // 19
    virtual void SetOsBitness(int bitness) = 0;                                                   // 20
    virtual ErrorCode GetActionPluginLogPath(std::wstring& path) = 0;                             // 21
    // Built from what GetLogSwitchStates recorded, so it is empty until that has run.
    virtual std::wstring GetLogSwitchesOnAtStart() = 0;                                           // 22
    virtual std::vector<std::uint32_t> FindProcessIds(const std::wstring& imageName) = 0;         // 23

    IGetProductRegInfo() = default;
    // Implementations hold state or a reference to a shared lock, so they are passed by reference
    // and not copied.
    IGetProductRegInfo(const IGetProductRegInfo&) = delete;
    IGetProductRegInfo& operator=(const IGetProductRegInfo&) = delete;
};
