// A stand-in for the product's processes in tests. One program, four roles, chosen by the
// command line:
//
//   StandInEditor.exe [--mib N] [--access none] [--ready EVENT]
//       The editor: touches N MiB of memory so its working set is known, signals the named
//       event when it is ready, then waits until it is terminated. Tests copy it under the
//       editor's image name (in any letter case). With --access none no other process may open
//       it (an empty access list on itself), as an elevated editor or one of another account.
//   reg.exe export "KEY" "FILE" /y
//       A registry tool that never finishes: it starts a child copy of itself that keeps FILE
//       open and keeps writing to it, writes both process ids to FILE.pids, and waits.
//       With KELVO_STANDIN_REG=record in its environment it instead writes the command line of
//       the process that started it (the command interpreter) to FILE.caller, UTF-16, and exits 0.
//   <any name> --write FILE
//       That child.
#include <windows.h>
#include <aclapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

[[noreturn]] void WaitForever()
{
    for (;;)
        Sleep(INFINITE);
}

int RunEditor(int argc, wchar_t** argv)
{
    std::size_t mebibytes = 0;
    const wchar_t* readyEvent = nullptr;
    bool closed = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--mib") == 0)
            mebibytes = static_cast<std::size_t>(std::wcstoul(argv[i + 1], nullptr, 10));
        else if (std::wcscmp(argv[i], L"--ready") == 0)
            readyEvent = argv[i + 1];
        else if (std::wcscmp(argv[i], L"--access") == 0)
            closed = std::wcscmp(argv[i + 1], L"none") == 0;
    }
    if (closed) {
        ACL empty;
        if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION) ||
            SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, &empty,
                            nullptr) != ERROR_SUCCESS)
            return 5;
    }
    if (mebibytes > 0) {
        const std::size_t size = mebibytes << 20;
        auto* memory = static_cast<volatile char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (memory == nullptr)
            return 2;
        for (std::size_t offset = 0; offset < size; offset += 4096)
            memory[offset] = 1; // make every page resident
    }
    if (readyEvent != nullptr) {
        HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyEvent);
        if (event == nullptr)
            return 3;
        SetEvent(event);
        CloseHandle(event);
    }
    WaitForever();
}

int RunHungExport(const wchar_t* file)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --write \"" + file + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        return 4;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);

    const std::wstring pidsPath = std::wstring(file) + L".pids";
    if (FILE* pids = _wfopen(pidsPath.c_str(), L"w")) {
        std::fprintf(pids, "%lu %lu\n", GetCurrentProcessId(), child.dwProcessId);
        std::fclose(pids);
    }
    WaitForever();
}

DWORD ParentProcessId()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

// The command line another process was started with, read from its process parameters.
std::wstring CommandLineOf(DWORD processId)
{
    using QueryInformation = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    std::wstring commandLine;
    PROCESS_BASIC_INFORMATION basic{};
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    if (query != nullptr && process != nullptr &&
        query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
        ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
        commandLine.resize(parameters.CommandLine.Length / sizeof(wchar_t));
        if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, commandLine.data(), parameters.CommandLine.Length,
                               nullptr))
            commandLine.clear();
    }
    if (process != nullptr)
        CloseHandle(process);
    return commandLine;
}

int RecordCaller(const wchar_t* file)
{
    const std::wstring caller = CommandLineOf(ParentProcessId());
    const std::wstring path = std::wstring(file) + L".caller";
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 6;
    DWORD written = 0;
    const BOOL wrote = WriteFile(handle, caller.data(), static_cast<DWORD>(caller.size() * sizeof(wchar_t)), &written,
                                 nullptr);
    CloseHandle(handle);
    return wrote && !caller.empty() ? 0 : 7;
}

bool RecordsCaller()
{
    wchar_t role[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"KELVO_STANDIN_REG", role, 16);
    return length > 0 && length < 16 && std::wcscmp(role, L"record") == 0;
}

int RunWriter(const wchar_t* file)
{
    // No sharing: while this process lives, nobody else can open or delete the file.
    HANDLE handle = CreateFileW(file, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 5;
    static const char line[] = "still writing\r\n";
    for (;;) {
        DWORD written = 0;
        SetFilePointer(handle, 0, nullptr, FILE_END);
        WriteFile(handle, line, sizeof line - 1, &written, nullptr);
        Sleep(50);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 3 && _wcsicmp(argv[1], L"export") == 0) {
        const wchar_t* file = argc >= 4 ? argv[3] : L"hung-export.reg";
        return RecordsCaller() ? RecordCaller(file) : RunHungExport(file);
    }
    if (argc >= 3 && std::wcscmp(argv[1], L"--write") == 0)
        return RunWriter(argv[2]);
    return RunEditor(argc, argv);
}
