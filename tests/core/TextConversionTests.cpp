/*
 * Checks that wide texts and their UTF-8 bytes convert into each other in both directions.
 */
#include "core/TextConversion.h"

#include <gtest/gtest.h>

TEST(TextConversion, RoundTripsAndEmptyInput)
{
    // The last row passes its length, as a bare literal would end at the embedded null.
    const struct {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"", ""},
        {L"plain ascii", "plain ascii"},
        {L"J\u00fcrgen", "J\xc3\xbcrgen"},
        {L"C:\\\u7528\u6237", "C:\\\xe7\x94\xa8\xe6\x88\xb7"},
        {L"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    }
}
