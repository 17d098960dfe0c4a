/*
 * Turns error codes into English text for messages. ResultMessageText appends to the caller's text
 * the fixed wording from ErrorMessage and the code's number.
 */
#include "core/ErrorCode.h"

std::wstring ErrorMessage(ErrorCode code)
{
    // There is no default label, so a compiler that checks switches over enums can report a code
    // that was added to the enum but has no text here. A value outside the enum passes through the
    // switch to the return after it.
    switch (code) {
    case GetRegistryMachineFailure: return L"get registry machine failure";
    case UninstallFailure: return L"uninstall failure";
    case UnknownPlatform: return L"unknown platform";
    case OpenRegistryKeyFailure: return L"open registry key failure";
    case QueryRegistryValueFailure: return L"query registry value failure";
    case RegistryKeyNotExist: return L"registry key does not exist";
    case SetRegistryValueFailure: return L"set registry value failure";
    case CreateDirectoryFailure: return L"create directory failure";
    case OpenFileFailure: return L"open file failure";
    case JsonFormatError: return L"JSON format error";
    case JsonKeyNotExist: return L"JSON key does not exist";
    case WriteFileFailure: return L"write file failure";
    case InsufficientPrivileges: return L"insufficient privileges";
    case CopyFileFailure: return L"copy file failure";
    case CreateRegistryKeyFailure: return L"create registry key failure";
    case GetRegistryInfoFailure: return L"get registry info failure";
    case SaveRegistryTimeout: return L"save registry timeout";
    case GetProcessIdFailure: return L"get process ID failure";
    case OpenProcessFailure: return L"open process failure";
    case GetMemoryInfoFailure: return L"get memory info failure";
    case DirectoryNotExist: return L"directory does not exist";
    case FileSystemError: return L"file system error";
    case ReadFileFailure: return L"read file failure";
    case FileFormatError: return L"file format error";
    case Success: break;
    }
    return L"unknown error";
}

std::wstring ResultMessageText(const std::wstring& text, ErrorCode code)
{
    if (code == Success)
        return text;
    // For the text "Import failed" and OpenFileFailure the result is "Import failed [open file
    // failure(-9)]".
    return text + L" [" + ErrorMessage(code) + L"(" + std::to_wstring(static_cast<std::int32_t>(code)) + L")]";
}
