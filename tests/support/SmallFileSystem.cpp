#include "tests/support/SmallFileSystem.h"

#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "tests/support/UnixLink.h"

SmallFileSystem::SmallFileSystem(const std::wstring& folder, unsigned mebibytes)
{
    FileSystem::MakeDirectory(folder);
    // The mount lands on the real folder, not on the drive letter's link to it; umount needs that.
    unixFolder_ = Utf8ToWide(UnixPathOf(folder));
    const std::size_t drive = unixFolder_.find(L"/dosdevices/c:/");
    if (drive != std::wstring::npos)
        unixFolder_.replace(drive, 15, L"/drive_c/");
    mounted_ = RunUnix(L"/bin/mount -t tmpfs -o size=" + std::to_wstring(mebibytes) + L"m tmpfs \"" + unixFolder_ +
                       L"\"") == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // Lazily: Wine may still hold the folder open for a while.
    if (mounted_)
        RunUnix(L"/bin/umount -l \"" + unixFolder_ + L"\"");
    RunUnix(L"/bin/rmdir \"" + unixFolder_ + L"\"");
}
