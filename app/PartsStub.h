/*
 * Gives the report code its machine facts and its text output. A caller fills a MachineFacts
 * first, formats it and the ProductInfo into two texts, then hands both to WriteProductReport,
 * which joins them in that order.
 */
#pragma once
// TEMPORARY until core/MachineInfo.h and product/ProductReport.h land: same declarations.
#include "product/ProductInfo.h"

#include <cstdint>
#include <string>

struct MachineFacts {
    std::wstring kernel;
    std::wstring osName;
    bool os64Bit = false;
    bool cpuLongMode = false;
    unsigned architecture = 0;
    unsigned processorCount = 0;
    bool memoryKnown = false;
    std::uint64_t totalPhysicalBytes = 0;
};
bool GetOsVersionInfo(std::wstring& kernel, std::wstring& osName);
bool GetUserGroup(std::wstring& group);
bool IsCpuLongMode();
void ReadSystemFacts(MachineFacts& facts);
std::wstring FormatMachineInfo(const MachineFacts& facts);
std::wstring FormatProductInfo(const ProductInfo& info);
bool WriteProductReport(const std::wstring& path, const std::wstring& systemInfoText, const std::wstring& productInfoText);
