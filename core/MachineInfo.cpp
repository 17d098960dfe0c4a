/*
 * Collects the Windows version, processor and memory facts and the token's group membership, and
 * turns them into report text. The functions that query the system write into variables the caller
 * owns, while the naming and formatting functions depend only on their arguments. The version
 * query passes its numbers through the two version formatters, and the group query hands its token
 * buffer to the SID matcher. A MachineFacts has to be filled before it is formatted, and one query
 * alone does not fill it.
 */
#include "core/MachineInfo.h"

#include "core/ToolLog.h"
#include "core/UniqueHandle.h"

#include <cpuid.h>

#include <cwchar>
#include <vector>

std::wstring ArchitectureName(std::uint32_t architectureCode)
{
    switch (architectureCode) {
    case 0:
        return L"x86";
    case 5:
        return L"ARM";
    case 6:
        return L"Intel Itanium-based";
    case 9:
        return L"x64 (AMD or Intel)";
    case 12:
        return L"ARM64";
    default:
        return L"Unknown architecture";
    }
}

void ApplyOsName(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::wstring& osName)
{
    if (major == 10) {
        // The build decides only within 10.0, because Windows 11 still reports that version:
        // 10.0.19045 gives Windows 10, 10.0.22631 gives Windows 11.
        if (minor != 0)
            osName = L"Unknown version";
        else
            osName = build >= 22000 ? L"Windows 11" : L"Windows 10";
    } else if (major == 6) {
        if (minor == 3)
            osName = L"Windows 8.1";
        else if (minor == 2)
            osName = L"Windows 8";
        else if (minor == 1)
            osName = L"Windows 7";
    } else if (major == 5) {
        if (minor == 1)
            osName = L"Windows XP";
    } else {
        // Any major other than 5, 6 and 10 overwrites the caller's text, unlike an unmatched minor
        // under 5 or 6, so a fallback name has to be in osName before the call.
        osName = L"Unknown version";
    }
}

std::wstring FormatKernelVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build)
{
    // Each %d prints at most 11 characters, so three of them, two dots and the terminator need 36
    // of the 48.
    wchar_t text[48];
    std::swprintf(text, sizeof text / sizeof text[0], L"%d.%d.%d", static_cast<int>(major), static_cast<int>(minor),
                  static_cast<int>(build));
    return text;
}

std::wstring FormatMachineInfo(const MachineFacts& facts)
{
    std::wstring text = L"Kernel: " + facts.kernel + L"\n";
    text += L"OS: " + facts.osName + L"\n";
    text += L"OS Bit: ";
    text += facts.os64Bit ? L"64bit" : L"32bit";
    text += L"\nCPU Bit: ";
    text += facts.cpuLongMode ? L"64bit" : L"32bit";
    text += L"\n";
    text += L"CPU Architecture: " + ArchitectureName(facts.architecture);
    text += L"\nCPU Count: " + std::to_wstring(facts.processorCount);
    if (facts.memoryKnown) {
        // The divisor is 2^30, so 17000000000 bytes print as 15.83. Even the largest 64-bit count
        // needs only 14 characters.
        wchar_t gigabytes[64];
        std::swprintf(gigabytes, sizeof gigabytes / sizeof gigabytes[0], L"%.2f",
                      static_cast<double>(facts.totalPhysicalBytes) / 1073741824.0);
        text += L"\nTotal Memory: ";
        text += gigabytes;
        text += L" GB";
    } else {
        text += L"\nTotal Memory: Unknown";
    }
    // Neither memory branch ends its own line, so this does it for both.
    text += L"\n";
    return text;
}

std::wstring UserGroupName(bool administrators, bool users)
{
    if (administrators)
        return L"Administrators";
    if (users)
        return L"Users";
    return L"Guests";
}

namespace {

// A well-known SID in its own buffer, so nothing needs freeing. A SID that cannot be built
// matches no group.
class WellKnownSid {
public:
    explicit WellKnownSid(WELL_KNOWN_SID_TYPE type)
    {
        // In: the buffer's capacity, which is enough for any SID; out: the length used.
        DWORD size = sizeof buffer_;
        valid_ = CreateWellKnownSid(type, nullptr, buffer_, &size) != FALSE;
    }
    // valid_ is tested first, so a buffer that was never filled is not compared. EqualSid takes a
    // non-const pointer but only reads, hence the cast.
    bool matches(PSID sid) const { return valid_ && EqualSid(const_cast<BYTE*>(buffer_), sid); }

private:
    BYTE buffer_[SECURITY_MAX_SID_SIZE] = {};
    bool valid_ = false;
};

} // namespace

std::wstring UserGroupOf(const TOKEN_GROUPS& groups)
{
    // Guests needs no comparison: it is what remains when neither of the others is present.
    const WellKnownSid administratorsSid(WinBuiltinAdministratorsSid);
    const WellKnownSid usersSid(WinBuiltinUsersSid);
    bool administrators = false;
    bool users = false;
    // The whole list is scanned because its order carries no precedence: Users listed before
    // Administrators must still give Administrators.
    for (DWORD i = 0; i < groups.GroupCount; ++i) {
        const PSID sid = groups.Groups[i].Sid;
        if (administratorsSid.matches(sid))
            administrators = true;
        else if (usersSid.matches(sid))
            users = true;
    }
    return UserGroupName(administrators, users);
}

bool GetOsVersionInfo(std::wstring& kernel, std::wstring& osName)
{
    // Already loaded in every process: looked up, never loaded.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) {
        LogLine(LogLevel::Error) << "Failed to load ntdll.dll.";
        return false;
    }
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    // The step through void* avoids the compiler's warning about casting between unrelated
    // function types.
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!rtlGetVersion) {
        LogLine(LogLevel::Error) << "Failed to find RtlGetVersion.";
        return false;
    }
    OSVERSIONINFOEXW version{};
    // The size tells RtlGetVersion which form of the structure it was given, so it must be set
    // before the call.
    version.dwOSVersionInfoSize = sizeof version;
    if (rtlGetVersion(&version) != 0)
        return true;
    kernel = FormatKernelVersion(version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
    ApplyOsName(version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber, osName);
    return true;
}

bool GetUserGroup(std::wstring& group)
{
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) {
        LogLine(LogLevel::Error) << "Failed to open process token.";
        return false;
    }
    DWORD size = 0;
    // This call is expected to fail and only reports the bytes needed. The count is then rounded
    // up to whole elements: with 8-byte pointers, 100 bytes become 13 elements.
    GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
    // Whole pointer-sized elements keep TOKEN_GROUPS suitably aligned.
    std::vector<ULONG_PTR> buffer((size + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR));
    // A size still at 0 means the first call could not even measure the list, and the buffer is
    // empty.
    if (size == 0 || !GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size)) {
        LogLine(LogLevel::Error) << "Failed to get token information.";
        return false;
    }
    // The SID pointers in the group list point into buffer, so it must outlive this call; the
    // returned string keeps no reference to it.
    group = UserGroupOf(*reinterpret_cast<const TOKEN_GROUPS*>(buffer.data()));
    return true;
}

bool IsCpuLongMode()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid first checks that the highest extended function reaches 0x80000001.
    if (!__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx))
        return false;
    // Bit 29 of EDX in this leaf is the long mode flag.
    return (edx & (1u << 29)) != 0;
}

void ReadSystemFacts(MachineFacts& facts)
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    facts.architecture = system.wProcessorArchitecture;
    facts.processorCount = system.dwNumberOfProcessors;
    facts.cpuLongMode = IsCpuLongMode();

    MEMORYSTATUSEX memory{};
    // GlobalMemoryStatusEx fails unless the length is set beforehand.
    memory.dwLength = sizeof memory;
    facts.memoryKnown = GlobalMemoryStatusEx(&memory) != FALSE;
    facts.totalPhysicalBytes = facts.memoryKnown ? memory.ullTotalPhys : 0;
}
