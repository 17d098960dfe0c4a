// Masking a text in pieces must give exactly what masking it whole gives, and both must equal the
// plain rule-by-rule masking. Portable: also run natively under the sanitizers.
#include "masking/rules/MaskAroundKey.h"
#include "masking/rules/TextMasker.h"
#include "tests/masking/MaskingTestText.h"
#include "tests/masking/RandomMaskingText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

template <typename CharT>
class PieceWiseMaskingTest : public ::testing::Test {};
using CharacterForms = ::testing::Types<char, char16_t, wchar_t>;
TYPED_TEST_SUITE(PieceWiseMaskingTest, CharacterForms, CharacterFormName);

template <typename CharT>
std::basic_string<CharT> MaskInPieces(const std::basic_string<CharT>& text, const std::basic_string<CharT>& userName,
                                      std::size_t roundSize, std::size_t maxPiece, RandomMaskingText& random)
{
    TextMasker<CharT> masker(userName, roundSize);
    std::basic_string<CharT> out;
    std::basic_string_view<CharT> rest(text);
    while (!rest.empty()) {
        const std::size_t piece = std::min(rest.size(), random.Below(maxPiece + 1)); // empty pieces too
        masker.Write(rest.substr(0, piece), out);
        rest.remove_prefix(piece);
    }
    masker.Finish(out);
    return out;
}

TYPED_TEST(PieceWiseMaskingTest, RandomTextsAndPieceSizesGiveTheWholeTextResult)
{
    using String = std::basic_string<TypeParam>;
    RandomMaskingText random(20240305u + sizeof(TypeParam));
    const std::size_t roundSizes[] = {1, 2, 7, 64, 300, 1000, TextMasker<TypeParam>::DefaultRoundSize};
    const std::size_t maxPieces[] = {1, 3, 17, 250, 5000};
    for (int iteration = 0; iteration < 400; ++iteration) {
        const std::string userName = random.UserName();
        const std::string bytes = random.Text(1 + random.Below(600), userName);
        const String text = Units<TypeParam>(bytes);
        const String name = Units<TypeParam>(userName);
        const String expected = MaskRuleByRule<TypeParam>(text, name);
        ASSERT_EQ(MaskText<TypeParam>(text, name), expected) << "iteration " << iteration;
        const std::size_t roundSize = roundSizes[random.Below(std::size(roundSizes))];
        const std::size_t maxPiece = maxPieces[random.Below(std::size(maxPieces))];
        ASSERT_EQ(MaskInPieces(text, name, roundSize, maxPiece, random), expected)
            << "iteration " << iteration << ", round size " << roundSize << ", pieces up to " << maxPiece;
    }
}

// Two name forms in any case, one the start of the other, and a character whose two cases differ
// in length (in the byte form): pieces and rounds still give what replacing them in the whole
// text gives, the longest form taken where both begin.
TYPED_TEST(PieceWiseMaskingTest, NameFormsInAnyCaseGiveTheWholeTextResult)
{
    using String = std::basic_string<TypeParam>;
    const auto name = [](std::initializer_list<std::pair<const char*, const char*>> characters) {
        CaselessName<TypeParam> caseless;
        for (const auto& [lower, upper] : characters) {
            caseless.lower.push_back(Units<TypeParam>(lower));
            caseless.upper.push_back(Units<TypeParam>(upper));
        }
        return caseless;
    };
    const std::vector<CaselessName<TypeParam>> names = {
        name({{"k", "K"}, {"i", "I"}, {"m", "M"}}),
        name({{"k", "K"}, {"i", "I"}, {"m", "M"}, {".", "."}, {"\xC4\xB1", "I"}, {"e", "E"}}),
    };
    const char* const fragments[] = {"kim", "KIM", "kIm", "kim.\xC4\xB1" "e", "KIM.IE", "Kim.ie", "ki", "m.", "token=",
                                     "C:\\Users\\", " ", "x", "\xC4", "\xB1", "KIM.\xC4\xB1" "E"};
    RandomMaskingText random(77u + sizeof(TypeParam));
    for (int iteration = 0; iteration < 300; ++iteration) {
        std::string bytes;
        for (std::size_t i = random.Below(80); i > 0; --i)
            bytes += fragments[random.Below(std::size(fragments))];
        const String text = Units<TypeParam>(bytes);
        const String expected = MaskRuleByRule<TypeParam>(text, names);
        ASSERT_EQ(MaskText<TypeParam>(text, names), expected) << "iteration " << iteration;
        TextMasker<TypeParam> masker(names, 1 + random.Below(40));
        String out;
        std::basic_string_view<TypeParam> rest(text);
        while (!rest.empty()) {
            const std::size_t piece = std::min(rest.size(), random.Below(12));
            masker.Write(rest.substr(0, piece), out);
            rest.remove_prefix(piece);
        }
        masker.Finish(out);
        ASSERT_EQ(out, expected) << "iteration " << iteration;
    }
    // The plain statement itself, by hand: any case, the longest form where both begin, and the
    // search going on after each replacement.
    EXPECT_EQ(MaskRuleByRule<TypeParam>(Units<TypeParam>("Kim.IE kIM kimkim ki.m"), names),
              Units<TypeParam>("*** *** ****** ki.m"));
}

// Boundary cases chosen by hand: every split of a text dense in keys crossing the boundary.
TYPED_TEST(PieceWiseMaskingTest, EverySplitPointOfKeysAndNames)
{
    using String = std::basic_string<TypeParam>;
    const String name = Units<TypeParam>("tester");
    const String text = Units<TypeParam>(
        "C:\\Users\\tester\\x ab.cd@e token=token=abc <EmailAddress>a@b.c</EmailAddress> tes"
        "tertester \"userIp\":\"192.168.100.200\" mac=0A-0B-0C-0D-0E-0F ip=");
    const String expected = MaskRuleByRule<TypeParam>(text, name);
    for (std::size_t split = 0; split <= text.size(); ++split) {
        for (const std::size_t roundSize : {std::size_t{1}, std::size_t{40}, std::size_t{100000}}) {
            TextMasker<TypeParam> masker(name, roundSize);
            String out;
            masker.Write(String(text, 0, split), out);
            masker.Write(String(text, split), out);
            masker.Finish(out);
            ASSERT_EQ(out, expected) << "split at " << split << ", round size " << roundSize;
        }
    }
}

TYPED_TEST(PieceWiseMaskingTest, MaskerIsReusableAfterFinish)
{
    using String = std::basic_string<TypeParam>;
    TextMasker<TypeParam> masker(Units<TypeParam>("bob"), 8);
    for (int run = 0; run < 2; ++run) {
        String out;
        masker.Write(Units<TypeParam>("bo"), out);
        masker.Write(Units<TypeParam>("b x@y ip=12"), out);
        masker.Finish(out);
        EXPECT_EQ(out, Units<TypeParam>("*** *@y ip=**"));
    }
}

} // namespace
