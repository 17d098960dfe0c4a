#pragma once
#include <windows.h>

#include <cstdint>
#include <utility>

// Sole owner of one Win32 handle. Not copyable; movable; closes on destruction.
// Win32 is not uniform, so each owner names its handle type, the function that closes it and the
// value that means "none": OpenProcess and registry keys use NULL, CreateFileW and snapshots
// INVALID_HANDLE_VALUE (given as the integer -1, since a pointer made from an integer cannot be a
// template argument). Close is a function pointer taken as it is declared, so a 32-bit build
// keeps the system's __stdcall convention.
template <typename Type, auto Close, std::intptr_t Invalid = 0>
class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Type value) noexcept : value_(value) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    Type get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != invalid(); }

    // For out-parameters: closes what is held and hands out the address of the empty slot.
    Type* put() noexcept
    {
        reset();
        return &value_;
    }

    Type release() noexcept { return std::exchange(value_, invalid()); }

    // Keeps the thread's last error: an owner going out of scope between a failed call and its
    // GetLastError() must not change what the caller reads.
    void reset(Type value = invalid()) noexcept
    {
        const Type old = std::exchange(value_, value);
        if (old != invalid()) {
            const DWORD lastError = ::GetLastError();
            Close(old);
            ::SetLastError(lastError);
        }
    }

    static Type invalid() noexcept { return reinterpret_cast<Type>(Invalid); }

private:
    Type value_ = invalid();
};

// Process, thread, job, event and mapping handles: NULL means none.
using UniqueKernelHandle = UniqueHandle<HANDLE, &::CloseHandle>;
// CreateFileW results and Toolhelp snapshots: INVALID_HANDLE_VALUE means none.
using UniqueFile = UniqueHandle<HANDLE, &::CloseHandle, -1>;
using UniqueSnapshot = UniqueHandle<HANDLE, &::CloseHandle, -1>;
using UniqueFind = UniqueHandle<HANDLE, &::FindClose, -1>;
using UniqueKey = UniqueHandle<HKEY, &::RegCloseKey>;
// Brushes, pens, fonts and bitmaps the program created itself (not stock objects).
using UniqueGdiObject = UniqueHandle<HGDIOBJ, &::DeleteObject>;
// A view from MapViewOfFile.
using UniqueMappedView = UniqueHandle<void*, &::UnmapViewOfFile>;
// Memory the system allocated for us with LocalAlloc (FormatMessageW with ALLOCATE_BUFFER).
template <typename T>
using UniqueLocalMemory = UniqueHandle<T*, &::LocalFree>;
