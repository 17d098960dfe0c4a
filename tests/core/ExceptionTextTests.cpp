/*
 * Throws exceptions of standard and other types and checks the text made from each: the qualified
 * type name, followed by a colon and what() only where the type derives from std::exception.
 */
#include "core/ExceptionText.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

struct NotAStandardException {};

TEST(ExceptionText, TypeAsWrittenAndText)
{
    const struct {
        std::function<void()> raise;
        std::string expected;
    } cases[] = {
        {[] { throw std::runtime_error("disk gone"); }, "std::runtime_error: disk gone"},
        {[] { throw std::bad_alloc(); }, "std::bad_alloc: std::bad_alloc"},
        {[] { throw NotAStandardException(); }, "(anonymous namespace)::NotAStandardException"},
        {[] { throw 42; }, "int"},
    };
    for (const auto& c : cases) {
        std::string text;
        try {
            c.raise();
        } catch (...) {
            // Has to run inside the handler, as the exception is current only until the catch
            // block ends.
            text = CurrentExceptionText();
        }
        EXPECT_EQ(text, c.expected);
    }
}

} // namespace
