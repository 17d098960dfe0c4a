// TEMPORARY stub, removed when the machine information and product report land.
#include "app/PartsStub.h"

#include <cstdio>

// Both values are constants and nothing is read from the system, so the result is always true and
// a caller's failure branch is not taken.
bool GetOsVersionInfo(std::wstring& kernel, std::wstring& osName)
{
    kernel = L"10.0.19045";
    osName = L"Windows 10";
    return true;
}
bool GetUserGroup(std::wstring& group)
{
    group = L"Administrators";
    return true;
}
bool IsCpuLongMode() { return true; }
// Writes processorCount alone. Every other field keeps what the caller put there, such as an
// os64Bit set before the call.
void ReadSystemFacts(MachineFacts& facts)
{
    facts.processorCount = 2;
}
std::wstring FormatMachineInfo(const MachineFacts& facts)
{
    return L"Kernel: " + facts.kernel + L"\nOS: " + facts.osName + L"\nOS Bit: " + (facts.os64Bit ? L"64bit" : L"32bit") +
           L"\nCPU Bit: " + (facts.cpuLongMode ? L"64bit" : L"32bit") + L"\nCPU Architecture: x86\nCPU Count: 2\nTotal Memory: Unknown\n";
}
std::wstring FormatProductInfo(const ProductInfo& info)
{
    return L"Platform: " + info.platform + L"\nVersion: " + info.version + L"\nSubscribe: " +
           (info.subscription ? L"true" : L"false") + L"\nType: " + info.productName + L"\nInstall path: " +
           info.installPath + L"\nLanguage: " + info.language + L"\nMemory usage: " + info.memoryUsage + L"\n\n";
}
bool WriteProductReport(const std::wstring& path, const std::wstring& systemInfoText, const std::wstring& productInfoText)
{
    // Mode "w" empties a file that is already there, and as a text mode it writes each \n of the
    // report as CR LF. The folder must exist, since opening the file does not create it.
    std::FILE* file = _wfopen(path.c_str(), L"w");
    if (!file)
        return false;
    for (wchar_t c : systemInfoText + productInfoText)
        std::fputc(static_cast<unsigned char>(c), file);
    std::fclose(file);
    return true;
}
