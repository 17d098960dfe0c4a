#pragma once
#include <cstdint>
#include <string>

// Result of every operation between components: 0 for success, a fixed negative value per failure.
enum ErrorCode : std::int32_t {
    Success = 0,
    GetRegistryMachineFailure = -1,
    UninstallFailure = -2,
    UnknownPlatform = -3,
    OpenRegistryKeyFailure = -4,
    QueryRegistryValueFailure = -5,
    RegistryKeyNotExist = -6,
    SetRegistryValueFailure = -7,
    CreateDirectoryFailure = -8,
    OpenFileFailure = -9,
    JsonFormatError = -10,
    JsonKeyNotExist = -11,
    WriteFileFailure = -12,
    InsufficientPrivileges = -13,
    CopyFileFailure = -14,
    CreateRegistryKeyFailure = -15,
    GetRegistryInfoFailure = -16,
    SaveRegistryTimeout = -17,
    GetProcessIdFailure = -18,
    OpenProcessFailure = -19,
    GetMemoryInfoFailure = -20,
    DirectoryNotExist = -21,
    FileSystemError = -22,
    ReadFileFailure = -23,
    FileFormatError = -24,
};

// The fixed English text of a code; "unknown error" for any value not in the table (0 included).
std::wstring ErrorMessage(ErrorCode code);

// The text a result box shows and logs: the text alone for 0, else text + " [message(code)]".
std::wstring ResultMessageText(const std::wstring& text, ErrorCode code);

// Keeps the first failure of a run of steps: first changes only while it is still Success.
inline void KeepFirstFailure(ErrorCode& first, ErrorCode code)
{
    if (first == Success)
        first = code;
}
