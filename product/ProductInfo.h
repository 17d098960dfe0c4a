#pragma once
#include <string>

// Product type numbers.
constexpr int ProductTypeNone = 0;
constexpr int ProductTypeEditor = 1;
constexpr int ProductTypeReader = 2;

// Edition numbers.
constexpr int EditionUnknown = 0;
constexpr int EditionPerpetual = 1;
constexpr int EditionEvergreen = 2;

// What the tool knows of one installed product, as the product report prints it.
struct ProductInfo {
    bool subscription = true;
    std::wstring version;
    std::wstring platform;
    std::wstring productName;
    std::wstring language;
    std::wstring installPath;  // ends in a path separator
    std::wstring memoryUsage;  // "153.27MB" or "<product name> not running"
};
