// The rule engine in every character form, against the documented examples. Portable: also run
// natively under the sanitizers.
#include "masking/rules/MaskAroundKey.h"
#include "masking/rules/ReplaceAll.h"
#include "masking/rules/TextMasker.h"
#include "tests/masking/MaskingTestText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

struct MaskCase {
    const char* what;
    std::string userName;
    std::string input;
    std::string expected;
};

// ASCII cases: the same in UTF-8 and UTF-16.
const MaskCase AsciiCases[] = {
    {"user name in a profile path", "tester", "C:\\Users\\tester\\AppData", "C:\\Users\\***\\AppData"},
    {"another user's folder", "tester", "C:\\Users\\guest123456\\x", "C:\\Users\\*****123456\\x"},
    {"lower-case prefix is not a key", "tester", "c:\\users\\guest123456\\x", "c:\\users\\guest123456\\x"},
    {"user name outside a path", "tester", "by tester", "by ***"},
    {"every user name", "ab", "ab-ab.abab", "***-***.******"},
    {"empty user name disables the step", "", "by tester", "by tester"},
    {"user name changes a key", "Users", "C:\\Users\\x", "C:\\***\\x"},
    {"unix user folder", "", "/Users/johnsmith/", "/Users/*****mith/"},
    {"before the at sign", "", "12345678@", "123*****@"},
    {"dot ends the span before the at sign", "", "ab.cd@", "ab.**@"},
    {"dash ends the span before the at sign", "", "ab-cd@x", "ab-**@x"},
    {"at sign at the start", "", "@abc", "@abc"},
    {"short name before the at sign", "", "ab@x", "**@x"},
    {"two at signs", "", "a@b@", "*@*@"},
    {"jwt", "", "JWT=abcdefg", "JWT=*****fg"},
    {"phone digits", "", "\"phone\":12345678901", "\"phone\":*****678901"},
    {"quoted phone is left alone", "", "\"phone\":\"12345678901\"", "\"phone\":\"12345678901\""},
    {"access token", "", "{\"access_token\":\"abcdefgh\"}", "{\"access_token\":\"*****fgh\"}"},
    {"full name", "", "\"fullname\":\"JohnSmith\"", "\"fullname\":\"*****mith\""},
    {"first name", "", "\"firstname\":\"John\"", "\"firstname\":\"****\""},
    {"last name", "", "\"lastname\":\"Smithson\"", "\"lastname\":\"*****son\""},
    {"first_name", "", "\"first_name\":\"Johnny\"", "\"first_name\":\"*****y\""},
    {"last_name", "", "\"last_name\":\"Smith-Jones\"", "\"last_name\":\"*****-Jones\""},
    {"user ip keeps dots", "", "\"userIp\":\"192.168.100.200\"", "\"userIp\":\"**********0.200\""},
    {"user_name", "", "\"user_name\":\"johnsmith12345\"", "\"user_name\":\"**********2345\""},
    {"user mobile", "", "\"userMobile\":\"13912345678\"", "\"userMobile\":\"*****345678\""},
    {"token", "", "token=abcdefgh", "token=*****fgh"},
    {"token inside longer keys", "", "access_token=abcdefgh&refresh_token=xyz",
     "access_token=*****fgh&refresh_token=***"},
    {"keys are case-sensitive", "", "Token=abcdef IP=abcdef", "Token=abcdef IP=abcdef"},
    {"account", "", "Account=12345678901234", "Account=**********1234"},
    {"uuid", "", "uuid=abcdefgh", "uuid=*****fgh"},
    {"ip stops at the dot", "", "ip=10.0.0.1", "ip=**.0.0.1"},
    {"ip inside longer keys", "", "clientip=1234567 userip=abc", "clientip=*****67 userip=***"},
    {"mac keeps dashes", "", "mac=0A-0B-0C-0D-0E-0F", "mac=**********D-0E-0F"},
    {"xml first name", "", "<FirstName>abcdefghijkl</FirstName>", "<FirstName>**********kl</FirstName>"},
    {"xml last name", "", "<LastName>Smith</LastName>", "<LastName>*****</LastName>"},
    {"xml e-mail", "", "<EmailAddress>john.smith@example.com</EmailAddress>",
     "<EmailAddress>**********@example.com</EmailAddress>"},
    {"xml masks spaces and line ends", "", "<Company>a b,c\r\nd.efgh</Company>", "<Company>**********fgh</Company>"},
    {"xml phone", "", "<Phone>+1 555 0100</Phone>", "<Phone>**********0</Phone>"},
    {"xml pc name", "", "<pcname>DESKTOP-1</pcname>", "<pcname>*********</pcname>"},
    {"empty xml element", "", "<IP></IP>", "<IP></IP>"},
    {"xml uid over earlier masking", "", "<UID>x@y</UID>", "<UID>***</UID>"},
    {"key at the very end", "", "x ip=", "x ip="},
    {"value cut by the end", "", "token=ab", "token=**"},
    {"occurrences one character apart", "", "ip=ab ip=cd", "ip=** ip=**"},
    {"masking consumes the next occurrence", "", "token=token=abc", "token=*****=abc"},
    {"earlier asterisks stop a span", "", "token=*abc", "token=*abc"},
    {"zero character ends a span", "", "ip=a\0bc"s, "ip=*\0bc"s},
    {"no key", "tester", "plain log line 12:00:01", "plain log line 12:00:01"},
    {"empty text", "tester", "", ""},
};

template <typename CharT>
class MaskRuleTest : public ::testing::Test {};
using CharacterForms = ::testing::Types<char, char16_t, wchar_t>;
TYPED_TEST_SUITE(MaskRuleTest, CharacterForms, CharacterFormName);

TYPED_TEST(MaskRuleTest, DocumentedExamples)
{
    using String = std::basic_string<TypeParam>;
    for (const MaskCase& c : AsciiCases) {
        SCOPED_TRACE(c.what);
        const String input = Units<TypeParam>(c.input);
        const String name = Units<TypeParam>(c.userName);
        const String expected = Units<TypeParam>(c.expected);
        EXPECT_EQ(MaskRuleByRule<TypeParam>(input, name), expected);
        EXPECT_EQ(MaskText<TypeParam>(input, name), expected);
    }
}

TYPED_TEST(MaskRuleTest, StopCharacters)
{
    for (const char word : "09AZaz_"s)
        EXPECT_FALSE(IsStopCharacter(static_cast<TypeParam>(word), "")) << word;
    for (const char other : " .-*@<=\"\t\r\n/\\"s)
        EXPECT_TRUE(IsStopCharacter(static_cast<TypeParam>(other), "")) << other;
    EXPECT_FALSE(IsStopCharacter(static_cast<TypeParam>('.'), "."));
    EXPECT_FALSE(IsStopCharacter(static_cast<TypeParam>('-'), "-"));
    EXPECT_TRUE(IsStopCharacter(static_cast<TypeParam>('.'), "-"));
    EXPECT_TRUE(IsStopCharacter(static_cast<TypeParam>(0x80), ""));
    EXPECT_TRUE(IsStopCharacter(static_cast<TypeParam>(0xFF), ""));
    EXPECT_TRUE(IsStopCharacter(TypeParam{}, ""));
}

TYPED_TEST(MaskRuleTest, OneRuleAtATime)
{
    using String = std::basic_string<TypeParam>;
    String text = Units<TypeParam>("a@b 1234567@ x");
    MaskAroundKey(text, "@", true, false, 5, "", 0);
    EXPECT_EQ(text, Units<TypeParam>("*@b 12*****@ x"));

    text = Units<TypeParam>("<Phone>12<34</Phone>");
    MaskAroundKey(text, "<Phone>", false, true, 10, "", '<');
    EXPECT_EQ(text, Units<TypeParam>("<Phone>**<34</Phone>"));
}

TYPED_TEST(MaskRuleTest, ReplaceAllSearchesLeftToRightWithoutOverlap)
{
    using String = std::basic_string<TypeParam>;
    const auto u = [](const char* text) { return Units<TypeParam>(text); };
    EXPECT_EQ(ReplaceAll<TypeParam>(u("aaa"), u("aa"), u("b")), u("ba"));
    EXPECT_EQ(ReplaceAll<TypeParam>(u("aa"), u("a"), u("aa")), u("aaaa")); // inserted text is not searched
    EXPECT_EQ(ReplaceAll<TypeParam>(u("C:\\Users\\bob\\bob.log"), u("bob"), u("***")), u("C:\\Users\\***\\***.log"));
    EXPECT_EQ(ReplaceAll<TypeParam>(u("abc"), String(), u("x")), u("abc"));
    EXPECT_EQ(ReplaceAll<TypeParam>(u("abc"), u("b"), String()), u("abc"));
    EXPECT_EQ(ReplaceAll<TypeParam>(String(), u("b"), u("x")), String());
}

// Multi-byte characters: UTF-8 counts bytes, UTF-16 counts code units, and neither is decoded.
TEST(MaskRuleEncodings, Utf8CountsBytes)
{
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6"; // four 3-byte characters
    EXPECT_EQ(MaskText<char>("<pcname>" + chinese + "</pcname>", ""),
              "<pcname>**********\xAC\xA6</pcname>");
    EXPECT_EQ(MaskText<char>("ip=ab\xC3\xA9" "cd", ""), "ip=**\xC3\xA9" "cd");
    EXPECT_EQ(MaskText<char>("\xC3\xA9" "ab@x", ""), "\xC3\xA9**@x");
}

TEST(MaskRuleEncodings, Utf16CountsCodeUnits)
{
    EXPECT_EQ(MaskText<char16_t>(u"<pcname>\u4E2D\u6587\u5B57\u7B26</pcname>", u""), u"<pcname>****</pcname>");
    EXPECT_EQ(MaskText<char16_t>(u"ip=ab\u00E9cd", u""), u"ip=**\u00E9cd");
    EXPECT_EQ(MaskText<char16_t>(u"C:\\Users\\J\u00F6rg\\x by J\u00F6rg", u"J\u00F6rg"), u"C:\\Users\\***\\x by ***");
    // A surrogate pair is two stop characters.
    EXPECT_EQ(MaskText<char16_t>(u"token=a\U0001F600b", u""), u"token=*\U0001F600b");
}

} // namespace
