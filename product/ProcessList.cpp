/*
 * Finds running processes by image name and adds up their memory. The free function walks a
 * snapshot of the process list; both class methods build on it, and the memory query then opens
 * each id found.
 */
#include "product/ProcessList.h"

#include "product/GetProductRegInfo.h"

#include "core/UniqueHandle.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cwchar>

std::vector<std::uint32_t> FindProcessIds(const std::wstring& imageName)
{
    std::vector<std::uint32_t> ids;
    UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return ids;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize holds the structure's size.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        // szExeFile is the bare file name, so an imageName with a folder in it never matches.
        if (_wcsicmp(entry.szExeFile, imageName.c_str()) == 0)
            ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

std::vector<std::uint32_t> GetProductRegInfo::FindProcessIds(const std::wstring& imageName)
{
    // The leading :: is needed: without it the method would call itself without end.
    return ::FindProcessIds(imageName);
}

ErrorCode GetProductRegInfo::GetProcessMemoryUsage(const std::wstring& imageName, double& megabytes)
{
    const std::vector<std::uint32_t> ids = ::FindProcessIds(imageName);
    if (ids.empty())
        return GetProcessIdFailure;
    // An instance that cannot be opened (elevated, or another user's session) still runs: it is
    // left out of the sum; only when none can be read is the memory unknown.
    bool anyRead = false;
    for (const std::uint32_t id : ids) {
        UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
        if (!process)
            continue;
        anyRead = true;
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        // Working sets of several instances are summed: 52428800 and 104857600 bytes add 50 and
        // 100, giving 150.
        if (K32GetProcessMemoryInfo(process.get(), &counters, sizeof counters))
            megabytes += static_cast<double>(counters.WorkingSetSize) / 1048576.0;
    }
    return anyRead ? Success : GetMemoryInfoFailure;
}
