// FileHolder.exe FILE SHARE EVENT: opens FILE for reading and writing, sharing it only as SHARE
// says ("none", "read" or "readwrite"), signals the named EVENT and waits until it is terminated.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    DWORD share = 0;
    if (std::wcscmp(argv[2], L"read") == 0)
        share = FILE_SHARE_READ;
    else if (std::wcscmp(argv[2], L"readwrite") == 0)
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (ready == nullptr)
        return 4;
    SetEvent(ready);
    CloseHandle(ready);
    for (;;)
        Sleep(INFINITE);
}
