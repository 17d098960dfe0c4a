// A profile folder named otherwise than the account: both forms of the user's name are masked in
// a file, each in any case and in either encoding; where both begin at one place the longer goes
// whole.
#include "masking/DataMasking.h"
#include "tests/masking/MaskingFixture.h"

#include <gtest/gtest.h>

namespace {

class UserNameForms : public MaskingFixture {};

TEST_F(UserNameForms, EveryFormIsMaskedInAnyCaseInEachEncoding)
{
    const std::string bom = "\xFF\xFE";
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Users\\john.smith.CONTOSO\\AppData by JSmith", "C:\\Users\\***\\AppData by ***"},
        {"C:\\USERS\\JOHN.SMITH.contoso jsmith JSMITH jSmItH", "C:\\USERS\\*** *** *** ***"},
        {"john.smith is not a form; jsmithjsmith", "john.smith is not a form; ******"},
    };
    DataMasking masking(NameForms(L"JSmith", L"john.smith.CONTOSO"));
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        Write(L"a.log", std::string(input) + "\r\n");
        EXPECT_EQ(Success, masking.MaskFile(Path(L"a.log"), Path(L"a.log")));
        EXPECT_EQ(std::string(expected) + "\r\n", Read(L"a.log"));

        Write(L"b.log", bom + Utf16Bytes(std::string(input) + "\r\n"));
        EXPECT_EQ(Success, masking.MaskFile(Path(L"b.log"), Path(L"b.log")));
        EXPECT_EQ(bom + Utf16Bytes(std::string(expected) + "\r\n"), Read(L"b.log"));
    }
}

TEST_F(UserNameForms, ANameBeyondAsciiIsMaskedInAnyCase)
{
    DataMasking masking(L"J\u00FCrgen");
    Write(L"a.log", "J\xC3\xBCrgen J\xC3\x9CRGEN\r\n");
    EXPECT_EQ(Success, masking.MaskFile(Path(L"a.log"), Path(L"a.log")));
    EXPECT_EQ("*** ***\r\n", Read(L"a.log"));
}

} // namespace
