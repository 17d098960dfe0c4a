#include "app/SingleInstance.h"

bool ClaimSingleInstance(const wchar_t* sectionName, UniqueKernelHandle& mapping)
{
    UniqueKernelHandle section(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1, sectionName));
    if (!section)
        return true; // no marker: the tool runs without it
    const UniqueMappedView view(::MapViewOfFile(section.get(), FILE_MAP_ALL_ACCESS, 0, 0, 1));
    if (!view)
        return true;
    // An interlocked exchange on the shared byte (MinGW-w64 has no InterlockedExchange8; this
    // builtin is the same locked instruction).
    const char previous = __atomic_exchange_n(static_cast<char*>(view.get()), char{1}, __ATOMIC_SEQ_CST);
    if (previous != 0)
        return false;
    mapping = std::move(section);
    return true;
}
