#pragma once
#include "product/IGetProductRegInfo.h"

#include <mutex>

// The product registry object to one caller alone while this lives: the lock is taken on
// construction and given back on destruction. Its calls share state (the product type, the
// installer platform, the recorded switch states), so a worker's call and the switch-off at the
// end of a Windows session must never interleave inside it.
class ExclusiveProductRegInfo {
public:
    // lock: null when one thread has the object to itself.
    ExclusiveProductRegInfo(IGetProductRegInfo& object, std::recursive_mutex* lock)
        : guard_(lock != nullptr ? std::unique_lock<std::recursive_mutex>(*lock) : std::unique_lock<std::recursive_mutex>()),
          object_(object)
    {
    }

    IGetProductRegInfo& operator*() const { return object_; }
    IGetProductRegInfo* operator->() const { return &object_; }

private:
    std::unique_lock<std::recursive_mutex> guard_;
    IGetProductRegInfo& object_;
};

// A borrowed product registry object with the lock that guards it. The arrow makes an
// ExclusiveProductRegInfo for the length of one full expression: `product->GetInstallPath()`
// holds the lock for that call, and for anything else in the same expression, so take a result
// into a local before showing or waiting on anything.
class SharedProductRegInfo {
public:
    // Not explicit: an object that one thread uses alone is passed as its plain pointer.
    SharedProductRegInfo(IGetProductRegInfo* object, std::recursive_mutex* lock = nullptr)
        : object_(object), lock_(lock)
    {
    }

    ExclusiveProductRegInfo Exclusive() const { return ExclusiveProductRegInfo(*object_, lock_); }
    ExclusiveProductRegInfo operator->() const { return Exclusive(); }

private:
    IGetProductRegInfo* object_;
    std::recursive_mutex* lock_;
};
