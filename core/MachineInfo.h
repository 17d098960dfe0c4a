#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// The description of the machine the tool runs on, as written at the top of the product report.

// Text of a processor architecture code as GetSystemInfo reports it.
std::wstring ArchitectureName(std::uint32_t architectureCode);

// Sets osName from the kernel version. For 6.0 (and other 6.x) and for 5.x other than 5.1 the
// name is not known and osName is left as it is.
void ApplyOsName(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::wstring& osName);

// "major.minor.build"
std::wstring FormatKernelVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build);

struct MachineFacts {
    std::wstring kernel;
    std::wstring osName;
    bool os64Bit = false;
    bool cpuLongMode = false;
    std::uint32_t architecture = 0;
    std::uint32_t processorCount = 0;
    bool memoryKnown = false;
    std::uint64_t totalPhysicalBytes = 0;
};

// The machine lines from "Kernel: " to "Total Memory: ", each ended by "\n"; the user group line
// is added by the caller.
std::wstring FormatMachineInfo(const MachineFacts& facts);

// "Administrators" wins over "Users"; with neither the user counts as a guest.
std::wstring UserGroupName(bool administrators, bool users);

// The group name for a token's group list. Attributes are not looked at: a group present only
// for denial (an administrator who is not elevated) still counts.
std::wstring UserGroupOf(const TOKEN_GROUPS& groups);

// Kernel version from RtlGetVersion (never affected by compatibility shims). False, with an
// Error line in the tool log, when ntdll.dll or the function cannot be found; true with both
// outputs untouched when the call itself fails.
bool GetOsVersionInfo(std::wstring& kernel, std::wstring& osName);

// The group of the process's user from its token; false, with an Error line in the tool log,
// when the token or its group list cannot be read.
bool GetUserGroup(std::wstring& group);

// The processor supports 64-bit (long) mode, whatever the system and process are.
bool IsCpuLongMode();

// Fills architecture and processorCount (as this process sees them: the 32-bit exe on 64-bit
// Windows gets "x86"), the memory fields and cpuLongMode. kernel, osName and os64Bit are left to
// the caller.
void ReadSystemFacts(MachineFacts& facts);
