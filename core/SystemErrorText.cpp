#include "core/SystemErrorText.h"

#include "core/UniqueHandle.h"

#include <windows.h>

std::wstring SystemErrorText(unsigned long code)
{
    UniqueLocalMemory<wchar_t> buffer;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in our slot.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    if (length == 0 || !buffer)
        return std::wstring();
    return std::wstring(buffer.get(), length);
}
