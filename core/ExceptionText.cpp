/*
 * Describes exceptions as text for logs, naming their type through the C++ ABI functions that GCC
 * and Clang provide. FailedWorkLine rethrows a stored exception, so that CurrentExceptionText can
 * inspect it as the one being handled.
 */
#include "core/ExceptionText.h"

#include "core/FileSystem.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace {

// The type as it is written in the source ("std::system_error"), not as the compiler encodes it.
std::string TypeName(const std::type_info* type)
{
    if (type == nullptr)
        return "unknown exception";
    int status = 0;
    // The name is allocated with malloc, hence std::free; if decoding fails, the encoded name is
    // used.
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type->name());
}

} // namespace

std::string CurrentExceptionText() noexcept
{
    try {
        const std::string type = TypeName(abi::__cxa_current_exception_type());
        try {
            // Rethrowing gives access to the exception object; with no exception being handled it
            // would end the program.
            throw;
        } catch (const std::exception& exception) {
            return type + ": " + exception.what();
        } catch (...) {
            return type;
        }
    } catch (...) {
        return std::string();
    }
}

std::string FailedWorkLine(const std::exception_ptr& error)
{
    try {
        // The pointer must not be null.
        std::rethrow_exception(error);
    } catch (const FileSystem::Error& fileError) {
        return "file sys err: " + std::string(fileError.what());
    } catch (...) {
        return "unexpected err: " + CurrentExceptionText();
    }
}
