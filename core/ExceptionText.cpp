#include "core/ExceptionText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

std::string DescribeException(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = -1;
    // The demangled name is allocated with malloc.
    const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                               &std::free);
    const std::string type = status == 0 && readable ? readable.get() : mangled;
    return type + ": " + error.what();
}
