#pragma once
#include "core/UniqueHandle.h"

#include <string>

// A file held open without sharing by a real second process (FileHolder.exe) for the lifetime
// of the object: other opens of it fail with a sharing violation.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path); // throws std::runtime_error
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    UniqueKernelHandle process_;
};
