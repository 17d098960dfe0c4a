// Both forms of the member masking, with the manager's user name.
#include "core/TextConversion.h"
#include "logs/LogFileManager.h"
#include "tests/masking/MaskCases.h"
#include "tests/masking/MaskingTestText.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskPersonalData, ExampleTableInBothForms)
{
    LogFileManager manager(nullptr);
    for (const MaskCase& c : AsciiCases) {
        SCOPED_TRACE(c.what);
        manager.userName = Utf8ToWide(c.userName);
        EXPECT_EQ(manager.MaskPersonalData(c.input), c.expected);
        EXPECT_EQ(manager.MaskPersonalData(Units<wchar_t>(c.input)), Units<wchar_t>(c.expected));
    }
}

TEST(MaskPersonalData, NonAsciiUserNameIsFoundInEachEncoding)
{
    LogFileManager manager(nullptr);
    manager.userName = L"J\u00F6rg";
    EXPECT_EQ(manager.MaskPersonalData(std::string("C:\\Users\\J\xC3\xB6rg\\x J\xC3\xB6rgen")),
              "C:\\Users\\***\\x ***en");
    EXPECT_EQ(manager.MaskPersonalData(std::wstring(L"C:\\Users\\J\u00F6rg\\x")), L"C:\\Users\\***\\x");
    const std::string argument = "by J\xC3\xB6rg";
    manager.MaskPersonalData(argument);
    EXPECT_EQ(argument, "by J\xC3\xB6rg") << "the argument is left as it was";
}

} // namespace
