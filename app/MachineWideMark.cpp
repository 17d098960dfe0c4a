#include "app/MachineWideMark.h"

#include <sddl.h>

namespace {

// Every account may wait for the mark and give it back: a run as the system account makes it,
// and an ordinary user's run in another session must still see it.
UniqueKernelHandle MakeOrOpenMark(const wchar_t* name)
{
    constexpr DWORD access = SYNCHRONIZE | MUTEX_MODIFY_STATE;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)",
                                                              SDDL_REVISION_1, &descriptor, nullptr))
        descriptor = nullptr;
    const UniqueLocalMemory<void> ownedDescriptor(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    UniqueKernelHandle mark(CreateMutexExW(descriptor ? &attributes : nullptr, name, 0, access));
    if (!mark)
        mark.reset(OpenMutexW(access, FALSE, name)); // made by another run; making one needs a right
    return mark;
}

} // namespace

MachineWideMark::~MachineWideMark()
{
    if (held_)
        ReleaseMutex(mutex_.get());
}

bool MachineWideMark::Claim(const wchar_t* name, unsigned long waitMs)
{
    if (held_)
        return true;
    UniqueKernelHandle mark = MakeOrOpenMark(name);
    if (!mark)
        return true;
    const DWORD waited = WaitForSingleObject(mark.get(), waitMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        return false;
    mutex_ = std::move(mark);
    held_ = true;
    return true;
}
