/*
 * Reads, probes and writes the product's registry values, working out root handle, path and
 * registry view from the state of the object. The constructor asks Windows Installer for the
 * editor and records the platform, on which MachineView, MapToWow64Path and QueryRegValue depend.
 * GetRegStringValue probes through RegValueExists, then reads through QueryRegValue; both resolve
 * the location by the same steps, so they look in the same place. SetRootKey and SetOsBitness
 * affect later calls only, so they must come before the reads they are meant for. Nothing here
 * takes a lock.
 */
#include "product/GetProductRegInfo.h"

#include "core/Platform.h"
#include "core/ToolLog.h"
#include "core/UniqueHandle.h"
#include "product/ProductConstants.h"

#include <msi.h>

namespace {

// 130 UTF-16 units: a string value of at most 129 characters and its terminating NUL.
constexpr DWORD StringBufferBytes = 260;

} // namespace

GetProductRegInfo::GetProductRegInfo(UserRegistry user) : userRegistry(std::move(user))
{
    wchar_t productCode[ProductConstants::ProductCodeBufferLength] = {};
    // Index 0 asks for the first installed product with this upgrade code; success alone matters,
    // the returned code is not used. Without an installed editor both fields keep their initial
    // values.
    if (MsiEnumRelatedProductsW(ProductConstants::EditorUpgradeCode, 0, 0, productCode) == ERROR_SUCCESS) {
        productType = ProductTypeEditor;
        installerPlatform = GetInstallerPlatform();
    }
}

void GetProductRegInfo::SetProductType(int type)
{
    productType = type;
}

int GetProductRegInfo::GetProductType()
{
    return productType;
}

// 1 selects the user's branch and 0 the machine's; any other number leaves rootKey as it was. The
// argument comes back unchanged in each case, so the result does not tell whether it was accepted.
int GetProductRegInfo::SetRootKey(int currentUser)
{
    if (currentUser == 1)
        rootKey = RegistryRoot::User;
    else if (currentUser == 0)
        rootKey = RegistryRoot::Machine;
    return currentUser;
}

void GetProductRegInfo::SetOsBitness(int bitness)
{
    osBitness = bitness;
}

HKEY GetProductRegInfo::RootHandle(RegistryRoot root) const
{
    return root == RegistryRoot::Machine ? HKEY_LOCAL_MACHINE : userRegistry.Root();
}

// Must be given the same root as RootHandle: the user's handle and the user's path both come from
// userRegistry and only fit together.
std::wstring GetProductRegInfo::PathBelowRoot(RegistryRoot root, const std::wstring& key) const
{
    return root == RegistryRoot::Machine ? key : userRegistry.Path(key);
}

REGSAM GetProductRegInfo::MachineView() const
{
    switch (installerPlatform) {
    case 2: return KEY_WOW64_64KEY;
    case 1: return KEY_WOW64_32KEY;
    default: return DefaultRegistryView(); // no flag: what this 32-bit program gets
    }
}

// Inserts the 32-bit node after the first "SOFTWARE\": "SOFTWARE\Kelvo" is found at 0, the
// insertion point is 0 + 9, and the result is "SOFTWARE\WOW6432Node\Kelvo". The search is
// case-sensitive, and a key without that text comes back as it is, as does every key when the
// platform is 2 or osBitness is 1.
std::wstring GetProductRegInfo::MapToWow64Path(const std::wstring& key)
{
    if (installerPlatform == 2 || osBitness == 1)
        return key;
    static const std::wstring software = L"SOFTWARE\\";
    const std::size_t found = key.find(software);
    if (found == std::wstring::npos)
        return key;
    std::wstring mapped = key;
    mapped.insert(found + software.size(), L"WOW6432Node\\");
    LogLine(LogLevel::Info) << "newRegPath:" << mapped;
    return mapped;
}

ErrorCode GetProductRegInfo::QueryRegValue(RegistryRoot root, const std::wstring& key, const std::wstring& valueName,
                                           bool noRedirect, std::wstring& text)
{
    // Platform 0 selects no known view, so the read stops here, for the user's branch too, and
    // text stays untouched.
    if (installerPlatform == 0)
        return UnknownPlatform;
    const bool machine = root == RegistryRoot::Machine;
    LogLine(LogLevel::Info) << "keyroot machine:" << (machine ? "1" : "0");

    std::wstring path = key;
    REGSAM view = 0;
    // View flags and path mapping apply to the machine branch alone. There, noRedirect keeps the
    // key as given and the default view; for the user's branch it changes nothing.
    if (machine) {
        view = DefaultRegistryView();
        if (!noRedirect) {
            view = MachineView();
            path = MapToWow64Path(key);
        }
    }
    UniqueKey handle;
    if (RegOpenKeyExW(RootHandle(root), PathBelowRoot(root, path).c_str(), 0, KEY_READ | view, handle.put()) !=
        ERROR_SUCCESS)
        return OpenRegistryKeyFailure;

    wchar_t buffer[StringBufferBytes / sizeof(wchar_t)] = {};
    // In: the room in bytes. Out: the bytes stored. A value that needs more than 260 bytes makes
    // the query fail instead of being cut.
    DWORD size = StringBufferBytes;
    if (RegQueryValueExW(handle.get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return QueryRegistryValueFailure;
    // Registry strings may be stored with or without a terminating NUL, so the length comes from
    // the byte count and the text then ends at the first NUL, if there is one. "7.0" with its NUL
    // is 8 bytes, 4 units, and becomes 3 characters.
    const std::wstring returned(buffer, size / sizeof(wchar_t));
    text = returned.substr(0, returned.find(L'\0'));
    return Success;
}

bool GetProductRegInfo::ProbeValue(HKEY root, const std::wstring& key, const std::wstring& valueName, REGSAM view)
{
    // Misspelt on purpose: support engineers search the tool logs for this exact text.
    LogLine(LogLevel::Info) << "RegistKeyExsit " << key << " " << valueName;
    bool exists = false;
    UniqueKey handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, handle.put()) == ERROR_SUCCESS) {
        DWORD size = 0;
        // With no data buffer the query succeeds for a value of any length or type, so a value can
        // pass this probe and still be too long for QueryRegValue.
        exists = RegQueryValueExW(handle.get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    }
    LogLine(LogLevel::Info) << "ret:" << (exists ? "1" : "0");
    return exists;
}

bool GetProductRegInfo::RegValueExists(RegistryRoot root, const std::wstring& key, const std::wstring& valueName,
                                       bool noRedirect, bool mapPath)
{
    std::wstring path = key;
    REGSAM view = 0;
    if (root == RegistryRoot::Machine) {
        view = DefaultRegistryView();
        if (!noRedirect) {
            view = MachineView();
            if (mapPath)
                path = MapToWow64Path(key);
        }
    }
    return ProbeValue(RootHandle(root), PathBelowRoot(root, path), valueName, view);
}

ErrorCode GetProductRegInfo::GetRegStringValue(const std::wstring& key, const std::wstring& valueName,
                                               std::wstring& data)
{
    return GetRegStringValue(rootKey, key, valueName, data);
}

ErrorCode GetProductRegInfo::GetRegStringValue(RegistryRoot root, const std::wstring& key,
                                               const std::wstring& valueName, std::wstring& data)
{
    // Cleared first, so that a failure leaves an empty string and not the caller's earlier text.
    data.clear();
    LogLine(LogLevel::Info) << "regpath:" << key << " key:" << valueName;
    // The probe comes before the platform check in QueryRegValue: a missing value gives
    // RegistryKeyNotExist even when the platform is 0.
    if (!RegValueExists(root, key, valueName, false, true))
        return RegistryKeyNotExist;
    return QueryRegValue(root, key, valueName, false, data);
}

ErrorCode GetProductRegInfo::SetCurUserRegStringValue(const std::wstring& key, const std::wstring& valueName,
                                                      const std::wstring& data, bool create)
{
    const HKEY root = userRegistry.Root();
    const std::wstring path = userRegistry.Path(key);
    // This tests the value, not its key. When only the value is missing, the create branch below
    // opens the existing key and leaves its other values alone.
    const bool exists = ProbeValue(root, path, valueName, 0);
    UniqueKey handle;
    if (!exists) {
        if (!create)
            return RegistryKeyNotExist;
        if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            handle.put(), nullptr) != ERROR_SUCCESS)
            return CreateRegistryKeyFailure;
    } else if (RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, handle.put()) != ERROR_SUCCESS) {
        return RegistryKeyNotExist;
    }
    LogLine(LogLevel::Info) << "SetCurUserRegStringValue " << key << " " << valueName << " " << data;
    // The size is in bytes and includes the terminating NUL, as REG_SZ requires: "on" gives (2 +
    // 1) * 2 = 6, an empty string 2.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(handle.get(), valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes) !=
        ERROR_SUCCESS)
        return SetRegistryValueFailure;
    return Success;
}
