// The rule engine in every character form, against a table of examples. Portable: also run
// natively under the sanitizers.
#include "core/ReplaceAll.h"
#include "masking/rules/MaskAroundKey.h"
#include "masking/rules/TextMasker.h"
#include "tests/masking/MaskCases.h"
#include "tests/masking/MaskingTestText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// char16_t and wchar_t are distinct types even where both have 16 bits, so each needs its own run
// of the templates.
template <typename CharT>
class MaskRuleTest : public ::testing::Test {};
using CharacterForms = ::testing::Types<char, char16_t, wchar_t>;
TYPED_TEST_SUITE(MaskRuleTest, CharacterForms, CharacterFormName);

TYPED_TEST(MaskRuleTest, ExampleTable)
{
    using String = std::basic_string<TypeParam>;
    for (const MaskCase& c : AsciiCases) {
        SCOPED_TRACE(c.what);
        const String input = Units<TypeParam>(c.input);
        const String name = Units<TypeParam>(c.userName);
        const String expected = Units<TypeParam>(c.expected);
        // The rules applied one by one and the combined pass must agree on every row, so a rule
        // changed in one of them alone fails here.
        EXPECT_EQ(MaskRuleByRule<TypeParam>(input, name), expected);
        EXPECT_EQ(MaskText<TypeParam>(input, name), expected);
    }
}

TYPED_TEST(MaskRuleTest, StopCharacters)
{
    // The s suffix matters: looping over a plain literal would include its closing zero, which is
    // a stop character and would fail this check.
    for (const char word : "09AZaz_"s)
        EXPECT_FALSE(IsStopCharacter(static_cast<TypeParam>(word), "")) << word;
    for (const char other : " .-*@<=\"\t\r\n/\\"s)
        EXPECT_TRUE(IsStopCharacter(static_cast<TypeParam>(other), "")) << other;
    // The second argument lists characters that count as part of a word for this call, and exempts
    // only those: a dot still stops when just the hyphen is listed.
    EXPECT_FALSE(IsStopCharacter(static_cast<TypeParam>('.'), "."));
    EXPECT_FALSE(IsStopCharacter(static_cast<TypeParam>('-'), "-"));
    EXPECT_TRUE(IsStopCharacter(static_cast<TypeParam>('.'), "-"));
    // As plain char these values are negative where char is signed, so a test of ranges or a table
    // lookup must allow for that.
    EXPECT_TRUE(IsStopCharacter(static_cast<TypeParam>(0x80), ""));
    EXPECT_TRUE(IsStopCharacter(static_cast<TypeParam>(0xFF), ""));
    EXPECT_TRUE(IsStopCharacter(TypeParam{}, ""));
}

TYPED_TEST(MaskRuleTest, OneRuleAtATime)
{
    using String = std::basic_string<TypeParam>;
    String text = Units<TypeParam>("a@b 1234567@ x");
    // Up to five characters before each key are masked, and none after it. The first key has only
    // one character before it; the second has seven, so 34567 goes and 12 stays.
    MaskAroundKey(text, "@", true, false, 5, "", 0);
    EXPECT_EQ(text, Units<TypeParam>("*@b 12*****@ x"));

    text = Units<TypeParam>("<Phone>12<34</Phone>");
    // Now the masking runs forward from the key. The limit is ten, but the first '<' ends it after
    // two characters, and 34 beyond it is kept.
    MaskAroundKey(text, "<Phone>", false, true, 10, "", '<');
    EXPECT_EQ(text, Units<TypeParam>("<Phone>**<34</Phone>"));
}

TYPED_TEST(MaskRuleTest, ReplaceAllSearchesLeftToRightWithoutOverlap)
{
    using String = std::basic_string<TypeParam>;
    const auto u = [](const char* text) { return Units<TypeParam>(text); };
    // The match at 0 uses up two characters and the search goes on at 2, where a single a is left.
    EXPECT_EQ(ReplaceAll<TypeParam>(u("aaa"), u("aa"), u("b")), u("ba"));
    EXPECT_EQ(ReplaceAll<TypeParam>(u("aa"), u("a"), u("aa")), u("aaaa")); // inserted text is not searched
    EXPECT_EQ(ReplaceAll<TypeParam>(u("C:\\Users\\bob\\bob.log"), u("bob"), u("***")), u("C:\\Users\\***\\***.log"));
    // An empty search text or an empty replacement leaves the text as it is, so this function
    // cannot be used to delete a match.
    EXPECT_EQ(ReplaceAll<TypeParam>(u("abc"), String(), u("x")), u("abc"));
    EXPECT_EQ(ReplaceAll<TypeParam>(u("abc"), u("b"), String()), u("abc"));
    EXPECT_EQ(ReplaceAll<TypeParam>(String(), u("b"), u("x")), String());
}

// Multi-byte characters: UTF-8 counts bytes, UTF-16 counts code units, and neither is decoded.
TEST(MaskRuleEncodings, Utf8CountsBytes)
{
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6"; // four 3-byte characters
    // Ten of the twelve bytes are masked: three whole characters and the first byte of the fourth,
    // whose last two bytes remain.
    EXPECT_EQ(MaskText<char>("<pcname>" + chinese + "</pcname>", ""),
              "<pcname>**********\xAC\xA6</pcname>");
    // The literals are split because c and d, like a and b below, are hex digits and would be read
    // as part of the escape before them.
    EXPECT_EQ(MaskText<char>("ip=ab\xC3\xA9" "cd", ""), "ip=**\xC3\xA9" "cd");
    EXPECT_EQ(MaskText<char>("\xC3\xA9" "ab@x", ""), "\xC3\xA9**@x");
}

TEST(MaskRuleEncodings, Utf16CountsCodeUnits)
{
    // The same four characters are four units here, within the limit of ten, so all are masked.
    EXPECT_EQ(MaskText<char16_t>(u"<pcname>\u4E2D\u6587\u5B57\u7B26</pcname>", u""), u"<pcname>****</pcname>");
    EXPECT_EQ(MaskText<char16_t>(u"ip=ab\u00E9cd", u""), u"ip=**\u00E9cd");
    EXPECT_EQ(MaskText<char16_t>(u"C:\\Users\\J\u00F6rg\\x by J\u00F6rg", u"J\u00F6rg"), u"C:\\Users\\***\\x by ***");
    // A surrogate pair is two stop characters.
    EXPECT_EQ(MaskText<char16_t>(u"token=a\U0001F600b", u""), u"token=*\U0001F600b");
}

} // namespace
