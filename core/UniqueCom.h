#pragma once
#include <objbase.h>

#include <utility>

// Owners for COM resources, in the spirit of UniqueHandle: not copyable, movable, released once.

// Sole owner of one COM interface pointer; Release() on destruction.
template <typename Interface>
class UniqueComPtr {
public:
    UniqueComPtr() noexcept = default;
    ~UniqueComPtr() { reset(); }
    UniqueComPtr(const UniqueComPtr&) = delete;
    UniqueComPtr& operator=(const UniqueComPtr&) = delete;
    UniqueComPtr(UniqueComPtr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    UniqueComPtr& operator=(UniqueComPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            value_ = std::exchange(other.value_, nullptr);
        }
        return *this;
    }

    Interface* get() const noexcept { return value_; }
    Interface* operator->() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != nullptr; }

    // For out-parameters (CoCreateInstance, GetResult): releases what is held first.
    Interface** put() noexcept
    {
        reset();
        return &value_;
    }
    void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }

    void reset() noexcept
    {
        if (Interface* old = std::exchange(value_, nullptr))
            old->Release();
    }

private:
    Interface* value_ = nullptr;
};

// Sole owner of memory the system allocated with CoTaskMemAlloc (shell display names).
template <typename Type>
class UniqueCoTaskMem {
public:
    UniqueCoTaskMem() noexcept = default;
    ~UniqueCoTaskMem() { ::CoTaskMemFree(value_); }
    UniqueCoTaskMem(const UniqueCoTaskMem&) = delete;
    UniqueCoTaskMem& operator=(const UniqueCoTaskMem&) = delete;

    Type* get() const noexcept { return value_; }
    Type** put() noexcept
    {
        ::CoTaskMemFree(std::exchange(value_, nullptr));
        return &value_;
    }

private:
    Type* value_ = nullptr;
};

// COM initialised on this thread for the scope's lifetime; uninitialised only when this scope's
// own call succeeded (S_FALSE included: the calls must pair).
class ComInitScope {
public:
    explicit ComInitScope(DWORD model = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) noexcept
        : result_(::CoInitializeEx(nullptr, model))
    {
    }
    ~ComInitScope()
    {
        if (SUCCEEDED(result_))
            ::CoUninitialize();
    }
    ComInitScope(const ComInitScope&) = delete;
    ComInitScope& operator=(const ComInitScope&) = delete;

    bool ok() const noexcept { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};
