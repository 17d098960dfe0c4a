// Both forms of the text masking, with the masking's user name.
#include "core/TextConversion.h"
#include "core/NameForms.h"
#include "masking/DataMasking.h"
#include "tests/masking/MaskCases.h"
#include "tests/masking/MaskingTestText.h"

#include <gtest/gtest.h>

namespace {

// Each row brings its own user name, so a masking is built per row. The narrow and the wide
// overload are held to one expected text, which keeps the two forms from drifting apart.
TEST(MaskPersonalData, ExampleTableInBothForms)
{
    for (const MaskCase& c : AsciiCases) {
        SCOPED_TRACE(c.what);
        const DataMasking masking(Utf8ToWide(c.userName));
        EXPECT_EQ(masking.MaskPersonalData(c.input), c.expected);
        EXPECT_EQ(masking.MaskPersonalData(Units<wchar_t>(c.input)), Units<wchar_t>(c.expected));
    }
}

TEST(MaskPersonalData, NonAsciiUserNameIsFoundInEachEncoding)
{
    const DataMasking masking(L"J\u00F6rg");
    EXPECT_EQ(masking.MaskPersonalData(std::string("C:\\Users\\J\xC3\xB6rg\\x J\xC3\xB6rgen")),
              "C:\\Users\\***\\x ***en");
    EXPECT_EQ(masking.MaskPersonalData(std::wstring(L"C:\\Users\\J\u00F6rg\\x")), L"C:\\Users\\***\\x");
    const std::string argument = "by J\xC3\xB6rg";
    masking.MaskPersonalData(argument);
    EXPECT_EQ(argument, "by J\xC3\xB6rg") << "the argument is left as it was";
}

// A profile folder named otherwise than the account: both forms go, each in any case, in both
// encodings; where both begin the longer goes whole.
TEST(MaskPersonalData, EveryNameFormInAnyCase)
{
    const DataMasking masking(NameForms(L"JSmith", L"john.smith.CONTOSO"));
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Users\\john.smith.CONTOSO\\AppData by JSmith", "C:\\Users\\***\\AppData by ***"},
        {"C:\\USERS\\JOHN.SMITH.contoso jsmith JSMITH jSmItH", "C:\\USERS\\*** *** *** ***"},
        {"john.smith is not a form; jsmithjsmith", "john.smith is not a form; ******"},
    };
    // Part of a form is no match, so john.smith alone stays. A whole form needs no word boundary:
    // jsmithjsmith is two matches and gives two groups of three stars.
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(masking.MaskPersonalData(std::string(input)), expected) << input;
        EXPECT_EQ(masking.MaskPersonalData(Units<wchar_t>(input)), Units<wchar_t>(expected)) << input;
    }
    const DataMasking nonAscii(L"J\u00FCrgen");
    // The small and the capital letter differ in their second UTF-8 byte, BC against 9C, so
    // folding the case of ASCII letters alone would miss the second name.
    EXPECT_EQ(nonAscii.MaskPersonalData(std::string("J\xC3\xBCrgen J\xC3\x9CRGEN")), "*** ***");
    EXPECT_EQ(nonAscii.MaskPersonalData(std::wstring(L"J\u00DCRGEN")), L"***");
}

} // namespace
