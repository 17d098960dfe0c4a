#pragma once
#include <windows.h>

#include <utility>

// Sole owner of one Win32 handle. Not copyable; movable; closes on destruction.
// Traits name the handle type, its invalid value and how to close it, because Win32 is not
// uniform: OpenProcess and registry keys use NULL, CreateFileW and snapshots INVALID_HANDLE_VALUE.
template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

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
    explicit operator bool() const noexcept { return value_ != Traits::invalid(); }

    // For out-parameters: closes what is held and hands out the address of the empty slot.
    Type* put() noexcept
    {
        reset();
        return &value_;
    }

    Type release() noexcept { return std::exchange(value_, Traits::invalid()); }

    void reset(Type value = Traits::invalid()) noexcept
    {
        const Type old = std::exchange(value_, value);
        if (old != Traits::invalid())
            Traits::close(old);
    }

private:
    Type value_ = Traits::invalid();
};

struct NullHandleTraits {
    using Type = HANDLE;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type value) noexcept { ::CloseHandle(value); }
};

struct InvalidValueHandleTraits {
    using Type = HANDLE;
    static Type invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Type value) noexcept { ::CloseHandle(value); }
};

struct FindHandleTraits {
    using Type = HANDLE;
    static Type invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Type value) noexcept { ::FindClose(value); }
};

struct RegistryKeyTraits {
    using Type = HKEY;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type value) noexcept { ::RegCloseKey(value); }
};

struct GdiObjectTraits {
    using Type = HGDIOBJ;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type value) noexcept { ::DeleteObject(value); }
};

struct MappedViewTraits {
    using Type = void*;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type value) noexcept { ::UnmapViewOfFile(value); }
};

// Memory the system allocated for us with LocalAlloc (FormatMessageW with ALLOCATE_BUFFER).
template <typename T>
struct LocalMemoryTraits {
    using Type = T*;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type value) noexcept { ::LocalFree(value); }
};

// Process, thread, job, event and mapping handles: NULL means none.
using UniqueKernelHandle = UniqueHandle<NullHandleTraits>;
// CreateFileW results and Toolhelp snapshots: INVALID_HANDLE_VALUE means none.
using UniqueFile = UniqueHandle<InvalidValueHandleTraits>;
using UniqueSnapshot = UniqueHandle<InvalidValueHandleTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueKey = UniqueHandle<RegistryKeyTraits>;
// Brushes, pens, fonts and bitmaps the program created itself (not stock objects).
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
// A view from MapViewOfFile.
using UniqueMappedView = UniqueHandle<MappedViewTraits>;
template <typename T>
using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits<T>>;
