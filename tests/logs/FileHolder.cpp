// FileHolder.exe FILE EVENT: opens FILE without sharing it with anyone, as the product does with
// its logs, signals the named EVENT and waits until it is terminated.
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (ready == nullptr)
        return 4;
    SetEvent(ready);
    CloseHandle(ready);
    for (;;)
        Sleep(INFINITE);
}
