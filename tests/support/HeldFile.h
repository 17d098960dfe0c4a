#pragma once
#include "core/UniqueHandle.h"

#include <string>

// A file held open by a real second process (FileHolder.exe) for the lifetime of the object,
// shared with others only as share says: "none" (as the product holds its logs), "read" or
// "readwrite". Opens that the sharing does not allow fail with a sharing violation.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path, const wchar_t* share = L"none"); // throws std::runtime_error
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    UniqueKernelHandle process_;
};
