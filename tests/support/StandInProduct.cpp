#include "tests/support/StandInProduct.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "tests/support/StartProcess.h"

#include <msi.h>
#include <psapi.h>

#include <stdexcept>
#include <vector>

namespace {

// RemoveAll finds installed products by this code alone; a package built with another upgrade code
// would stay installed.
const wchar_t kUpgradeCode[] = L"{5B7E31C4-2D90-4E6A-8F13-A0C4D29E7B58}";
const wchar_t kProductKey[] = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor";
const wchar_t kVendorKey[] = L"SOFTWARE\\Kelvo Software";
// Ends with a backslash because SetDisplayVersion appends the product code directly.
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The pointers refer to string literals, so a returned copy stays valid for the whole run.
struct VariantFacts {
    const wchar_t* name;
    const wchar_t* productCode;
    const wchar_t* version;
    bool is64Bit;
};

VariantFacts FactsOf(StandInVariant variant)
{
    // Must match the table in tests/standin/CMakeLists.txt.
    switch (variant) {
    case StandInVariant::Editor64Evergreen: return {L"Editor64Evergreen", L"{6A0E4B61-3C1D-4F27-9B85-0D1E2F3A4B01}", L"2024.1.0.9876", true};
    case StandInVariant::Editor64Perpetual: return {L"Editor64Perpetual", L"{6A0E4B61-3C1D-4F27-9B85-0D1E2F3A4B02}", L"2024.1.0.9876", true};
    case StandInVariant::Editor64NoEdition: return {L"Editor64NoEdition", L"{6A0E4B61-3C1D-4F27-9B85-0D1E2F3A4B03}", L"2024.1.0.9876", true};
    case StandInVariant::Editor32Evergreen: return {L"Editor32Evergreen", L"{6A0E4B61-3C1D-4F27-9B85-0D1E2F3A4B04}", L"12.3.0.100", false};
    case StandInVariant::Editor32Perpetual: return {L"Editor32Perpetual", L"{6A0E4B61-3C1D-4F27-9B85-0D1E2F3A4B05}", L"12.3.0.100", false};
    case StandInVariant::Editor32NoEdition: return {L"Editor32NoEdition", L"{6A0E4B61-3C1D-4F27-9B85-0D1E2F3A4B06}", L"12.3.0.100", false};
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    throw std::logic_error("unknown stand-in variant");
}

std::runtime_error Failure(const std::string& what, unsigned long code)
{
    return std::runtime_error(what + " (error " + std::to_string(code) + ")");
}

// Gives an empty string when the variable is missing or does not fit. A value of 259 characters
// fits; for one of 260 the call returns the size it needs, 261, which is not below MAX_PATH.
std::wstring EnvironmentFolder(const wchar_t* name)
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    return std::wstring(buffer, length < MAX_PATH ? length : 0);
}

void RemoveFolderQuietly(const std::wstring& folder)
{
    try {
        FileSystem::RemoveTree(folder);
    } catch (const FileSystem::Error&) {
        // A leftover folder in the test prefix is harmless.
    }
}

// Deletes the product's machine key in one view, and the vendor key when nothing else is in it.
void RemoveProductKey(REGSAM view)
{
    UniqueKey vendor;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVendorKey, 0, KEY_ALL_ACCESS | view, vendor.put()) != ERROR_SUCCESS)
        return;
    // RegDeleteTreeW takes no view flag; it works in the right view because the vendor handle was
    // opened in it.
    RegDeleteTreeW(vendor.get(), L"Kelvo PDF Editor");
    DWORD subKeys = 0;
    DWORD values = 0;
    const LSTATUS status = RegQueryInfoKeyW(vendor.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr);
    // Closed before the deletion below, since a deleted key lingers until its last handle is
    // closed. If the count could not be read, the vendor key stays.
    vendor.reset();
    if (status == ERROR_SUCCESS && subKeys == 0 && values == 0)
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kVendorKey, view, 0);
}

// Null data deletes the value, while an empty string stores an empty one. The key is opened and
// not created, so a missing key throws instead of quietly arranging a case that no installation
// has.
void SetOrDeleteValue(HKEY root, const std::wstring& key, REGSAM view, const std::wstring& name, const wchar_t* data)
{
    UniqueKey handle;
    LSTATUS status = RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE | view, handle.put());
    if (status != ERROR_SUCCESS)
        throw Failure("cannot open " + WideToUtf8(key), static_cast<unsigned long>(status));
    if (data == nullptr) {
        status = RegDeleteValueW(handle.get(), name.c_str());
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS; // already absent
    } else {
        const std::wstring text(data);
        // The size is in bytes and includes the terminating zero: "12.3" has 4 characters and is
        // stored as (4 + 1) * 2 = 10 bytes.
        status = RegSetValueExW(handle.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    if (status != ERROR_SUCCESS)
        throw Failure("cannot change value " + WideToUtf8(name), static_cast<unsigned long>(status));
}

std::wstring ReadString(HKEY root, const std::wstring& key, REGSAM view, const std::wstring& name)
{
    UniqueKey handle;
    LSTATUS status = RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, handle.put());
    wchar_t buffer[1024] = {};
    // One character is held back because registry strings need not end in a zero: of 2048 bytes,
    // 2046 are offered, and the zeroed rest ends the text. A longer value fails with
    // ERROR_MORE_DATA and throws.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    if (status == ERROR_SUCCESS)
        status = RegQueryValueExW(handle.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    if (status != ERROR_SUCCESS)
        throw Failure("cannot read " + WideToUtf8(key) + " " + WideToUtf8(name), static_cast<unsigned long>(status));
    return buffer;
}

} // namespace

std::wstring StandInFolder()
{
    // Wine maps Z: to the Unix root, so a build folder /build/standin becomes Z:\build\standin.
    std::wstring folder = L"Z:" + Utf8ToWide(KELVO_STANDIN_DIR);
    for (wchar_t& c : folder)
        if (c == L'/')
            c = L'\\';
    return folder;
}

DWORD RunAndWait(const std::wstring& application, const std::wstring& arguments, DWORD timeoutMs)
{
    // The program is named only in the command line, so Windows searches for it; that is how a
    // bare "msiexec.exe" is found. The quotes keep a path with blanks in one piece.
    const std::wstring commandLine = L"\"" + application + L"\" " + arguments;
    PROCESS_INFORMATION started{};
    if (!StartProcess(nullptr, commandLine, 0, started)) {
        // Saved first, because building the message may change the thread's last error.
        const DWORD error = GetLastError();
        throw Failure("cannot start " + WideToUtf8(commandLine), error);
    }
    UniqueKernelHandle process(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    // A wait that fails is treated like one that times out. The process is ended so that it does
    // not run on into the next test.
    if (WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        throw std::runtime_error("timed out: " + WideToUtf8(commandLine));
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode;
}

std::wstring StandInProduct::MsiPath(StandInVariant variant)
{
    return StandInFolder() + L"\\" + FactsOf(variant).name + L".msi";
}

void StandInProduct::RemoveAll()
{
    // Products of the upgrade code, left by this run or by an earlier one that crashed.
    for (int round = 0; round < 10; ++round) {
        wchar_t productCode[39] = {};
        // Index 0 is asked for in each round, because an uninstalled product drops out of the list
        // and the next one moves up. The limit of ten rounds ends the loop even if a product stays
        // listed after msiexec reported success.
        if (MsiEnumRelatedProductsW(kUpgradeCode, 0, 0, productCode) != ERROR_SUCCESS)
            break;
        const DWORD exitCode = RunAndWait(L"msiexec.exe", L"/x " + std::wstring(productCode) + L" /qn");
        if (exitCode != 0)
            throw Failure("msiexec /x " + WideToUtf8(productCode) + " failed", exitCode);
    }
    // Both views are cleared, since a 64-bit variant writes to the 32-bit view too.
    RemoveProductKey(KEY_WOW64_64KEY);
    RemoveProductKey(KEY_WOW64_32KEY);
    // ProgramW6432 names the 64-bit folder even in a 32-bit process, where ProgramFiles would name
    // the x86 one.
    for (const wchar_t* variable : {L"ProgramW6432", L"ProgramFiles(x86)"}) {
        const std::wstring programFiles = EnvironmentFolder(variable);
        // An empty prefix would turn the paths below into folders at the root of the current
        // drive.
        if (programFiles.empty())
            continue;
        RemoveFolderQuietly(programFiles + L"\\Kelvo Software\\Kelvo PDF Editor");
        RemoveDirectoryW((programFiles + L"\\Kelvo Software").c_str()); // only when empty
    }
}

StandInProduct::StandInProduct(StandInVariant variant)
{
    const VariantFacts facts = FactsOf(variant);
    productCode_ = facts.productCode;
    version_ = facts.version;
    // view() depends on this, so it must be set before InstallPath is read below.
    is64Bit_ = facts.is64Bit;

    RemoveAll();
    const DWORD exitCode = RunAndWait(L"msiexec.exe", L"/i \"" + MsiPath(variant) + L"\" /qn");
    // After a throw here the destructor does not run; what msiexec left is cleared by the next
    // RemoveAll.
    if (exitCode != 0)
        throw Failure("msiexec /i " + WideToUtf8(MsiPath(variant)) + " failed", exitCode);
    installPath_ = ReadString(HKEY_LOCAL_MACHINE, kProductKey, view(), L"InstallPath");
    // Makes sure the folder exists, whether or not the package created it.
    FileSystem::MakeDirectories(installPath_);
}

StandInProduct::~StandInProduct()
{
    // An exception that left the destructor would end the whole test program.
    try {
        RemoveAll();
    } catch (const std::exception&) {
        // The next installation removes what is left.
    }
}

void StandInProduct::SetProductValue(const std::wstring& name, const wchar_t* data) const
{
    SetOrDeleteValue(HKEY_LOCAL_MACHINE, kProductKey, view(), name, data);
}

void StandInProduct::SetDisplayVersion(const std::wstring& data) const
{
    // The uninstall entry is named by the product code, so each variant has its own.
    SetOrDeleteValue(HKEY_LOCAL_MACHINE, kUninstallKey + productCode_, view(), L"DisplayVersion", data.c_str());
}

StandInProcess::StandInProcess(const std::wstring& imageName, unsigned mebibytes, bool unopenable)
{
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW ends its result with a backslash, so none is added. Process id and counter keep
    // the folders of several objects apart, as in kelvo-standin-1234-1 and kelvo-standin-1234-2.
    folder_ = std::wstring(temp, length) + L"kelvo-standin-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++counter);
    FileSystem::MakeDirectories(folder_);
    const std::wstring image = folder_ + L"\\" + imageName;
    FileSystem::CopyFileReplacing(StandInFolder() + L"\\StandInEditor.exe", image);

    const std::wstring eventName = L"KelvoStandInReady-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(counter);
    // Must exist before the process starts, which is told only its name. It is a manual-reset
    // event and starts unsignalled.
    UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    if (!ready) {
        const DWORD error = GetLastError();
        throw Failure("cannot create the ready event", error);
    }
    // The job ends the process even when the test dies before the destructor runs.
    job_.reset(CreateJobObjectW(nullptr, nullptr));
    // Without a job the test still runs, and the destructor still ends the process.
    if (job_) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    const std::wstring commandLine = L"\"" + image + L"\" --mib " + std::to_wstring(mebibytes) +
                                     (unopenable ? L" --access none" : L"") + L" --ready " + eventName;
    PROCESS_INFORMATION started{};
    if (!StartProcess(image.c_str(), commandLine, 0, started)) {
        const DWORD error = GetLastError();
        throw Failure("cannot start " + WideToUtf8(image), error);
    }
    // This handle comes from the creation itself, so it also works for an unopenable process,
    // which could not be opened by its id.
    process_.reset(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    id_ = started.dwProcessId;
    if (job_)
        AssignProcessToJobObject(job_.get(), process_.get());

    // The order matters: WAIT_OBJECT_0 means the event. If the process exits early, the wait
    // returns the second index at once instead of lasting the full 30 seconds.
    HANDLE waits[] = {ready.get(), process_.get()};
    if (WaitForMultipleObjects(2, waits, FALSE, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process_.get(), 1);
        throw std::runtime_error("stand-in process " + WideToUtf8(imageName) + " did not get ready");
    }
}

StandInProcess::~StandInProcess()
{
    TerminateProcess(process_.get(), 0);
    // TerminateProcess returns before the process is gone, and the image file cannot be deleted
    // while it still runs.
    WaitForSingleObject(process_.get(), 10000);
    process_.reset();
    job_.reset();
    RemoveFolderQuietly(folder_);
}

double StandInProcess::workingSetMiB() const
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(process_.get(), &counters, sizeof counters))
        return -1.0;
    // Bytes to MiB: 52428800 / 1048576 = 50.0. The -1.0 above marks a failed query, as no real
    // size is negative.
    return static_cast<double>(counters.WorkingSetSize) / 1048576.0;
}
