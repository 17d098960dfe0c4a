// How many places each masking step masked, and where a name still occurs in any bytes. Portable:
// also run natively under the sanitizers.
#include "masking/rules/NameOccurrences.h"
#include "masking/rules/TextMasker.h"
#include "tests/masking/MaskingTestText.h"
#include "tests/masking/NamePlaces.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>
#include <string>

namespace {

// Counts by step name, the steps that masked nothing left out.
std::map<std::string, std::uint64_t> ByName(const MaskCounts& counts)
{
    // Keyed by name, so an expected table can be written in any order and still compare equal.
    std::map<std::string, std::uint64_t> named;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Dropping zeros lets a row list just the steps it expects; a text with nothing masked
        // then equals an empty map.
        if (counts[i] != 0)
            named[std::string(MaskStepName(i))] = counts[i];
    }
    return named;
}

// Plain char text, converted to the tested character type inside the test, so that one table
// serves both types.
struct CountCase {
    const char* text;
    const char* userName;
    std::map<std::string, std::uint64_t> expected; // counted by hand
};

const CountCase CountCases[] = {
    {"nothing personal here", "", {}},
    {"mail ann@example.com, bob@x.org", "", {{"@", 2}}},
    {"@ at the start and a lone @", "", {}}, // nothing in front of either to mask
    {"bob said bob to Bob", "bob", {{"user name", 2}}}, // the name is matched by case
    {"C:\\Users\\bob\\log token=abcdef and token=", "bob", {{"user name", 1}, {"token=", 1}}},
    {"ip=10.0.0.1 mac=00-11-22 uuid=1234", "", {{"ip=", 1}, {"mac=", 1}, {"uuid=", 1}}},
    {"<FirstName>Ann</FirstName><IP>1.2.3.4</IP>", "", {{"<FirstName>", 1}, {"<IP>", 1}}},
    {"C:\\Users\\jo\\x", "", {{"C:\\Users\\", 1}}},
    {"by kelvoTester in C:\\Users\\kelvoTester\\a.log token=abcdefgh;", "kelvoTester", {{"user name", 2}, {"token=", 1}}},
};

template <typename CharT>
class MaskCountsTest : public ::testing::Test {};
using CharacterForms = ::testing::Types<char, char16_t>;
// The last argument gives each instantiation a readable name in the test output instead of a bare
// index.
TYPED_TEST_SUITE(MaskCountsTest, CharacterForms, CharacterFormName);

// Masks each text once per way of cutting it and expects the same counts every time. A text of n
// characters is cut in 2n - 1 ways: n piece sizes and n - 1 single cuts, so 41 for the 21
// characters of the first row.
TYPED_TEST(MaskCountsTest, EachStepCountsThePlacesItMaskedWhateverThePieces)
{
    using String = std::basic_string<TypeParam>;
    for (const CountCase& c : CountCases) {
        SCOPED_TRACE(c.text);
        const String text = Units<TypeParam>(c.text);
        const String name = Units<TypeParam>(c.userName);
        // Pieces of every size, so that each key and name lies across a boundary at every point,
        // and the text cut once at every point.
        std::vector<std::vector<std::size_t>> cuts; // the lengths of the pieces
        // The division rounds down, so one piece is added for the remainder: 21 characters in
        // fives need 21 / 5 + 1 = 5 pieces. When the size divides evenly the extra piece is never
        // written, as the loop below stops at the end of the text.
        for (std::size_t pieceSize = 1; pieceSize <= text.size(); ++pieceSize)
            cuts.push_back(std::vector<std::size_t>(text.size() / pieceSize + 1, pieceSize));
        // Runs from 1 to one below the length, so neither of the two pieces is empty.
        for (std::size_t first = 1; first < text.size(); ++first)
            cuts.push_back({first, text.size() - first});
        for (const std::vector<std::size_t>& pieces : cuts) {
            SCOPED_TRACE(testing::PrintToString(pieces));
            // A new masker for each cut, so that nothing left from one cut can help or spoil the
            // next.
            TextMasker<TypeParam> masker(name, 8);
            String out;
            std::size_t at = 0;
            // The index moves on in the loop's step, after the body has used the same piece. The
            // last step may carry the position past the end, such as to 25 in a text of 21, and
            // the second condition then ends the loop before substr could throw; substr itself
            // shortens the last piece.
            for (std::size_t i = 0; i < pieces.size() && at < text.size(); at += pieces[i++])
                masker.Write(std::basic_string_view<TypeParam>(text).substr(at, pieces[i]), out);
            // Ends the text before the counts are taken. The masked text is not compared here;
            // this test is about counts alone.
            masker.Finish(out);
            EXPECT_EQ(c.expected, ByName(masker.TakeCounts()));
            EXPECT_TRUE(ByName(masker.TakeCounts()).empty()) << "taken counts start again from zero";
        }
    }
}

// Writes each code unit low byte first and without a byte-order mark, so u"j" becomes 6A 00.
std::string Utf16Le(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        // Splitting the unit by arithmetic instead of copying its memory keeps the result the same
        // on a machine of either byte order.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// One counter serves all the cases and piece sizes, so the test also requires Finish to start the
// count again: a total carried over would turn the second run of the "any case" row from 3 into 6.
TEST(NameOccurrences, FindsTheNameInEitherEncodingAndCaseAcrossPieces)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::uint64_t expected;
    };
    // The lengths are given because a literal that begins with a zero byte would otherwise make an
    // empty string. Three bytes stand before the name, which puts its two-byte units at odd
    // offsets.
    const std::string binary = std::string("\x00\xff", 2) + "x" + Utf16Le(u"JoHn") + std::string("\x01\x02", 2);
    const Case cases[] = {
        {"none", "jon johan", 0},
        {"UTF-8, any case", "john JOHN jOhN", 3},
        {"inside words", "xxjohnxx", 1},
        {"UTF-16 at an odd offset in binary", binary, 1},
        {"UTF-16 and UTF-8 side by side", Utf16Le(u"john") + "john", 2},
        {"cut", "joh", 0},
    };
    NameOccurrences counter(u"john", u"JOHN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first size is larger than the input and hands it over in one call. Pieces of two
        // bytes cut between the units of a name at an even offset, but through the middle of each
        // unit in the binary row.
        for (const std::size_t pieceSize : {c.bytes.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
            for (std::size_t at = 0; at < c.bytes.size(); at += pieceSize)
                counter.Write(c.bytes.data() + at, std::min(pieceSize, c.bytes.size() - at));
            EXPECT_EQ(c.expected, counter.Finish()) << "pieces of " << pieceSize;
        }
    }
}

// Neither UTF-8 spelling in the text equals one of the two given forms as a whole, so each
// character must be matched in either case on its own.
TEST(NameOccurrences, FindsANameOutsideAsciiInBothCases)
{
    NameOccurrences counter(u"\u00e5sa", u"\u00c5SA"); // åsa, ÅSA
    const std::string utf8 = "\xc3\x85sa and \xc3\xa5SA"; // Åsa, åSA
    counter.Write(utf8.data(), utf8.size());
    EXPECT_EQ(2u, counter.Finish());
    const std::string utf16 = Utf16Le(u"\u00c5sA");
    counter.Write(utf16.data(), utf16.size());
    EXPECT_EQ(1u, counter.Finish());

    // Cases whose UTF-8 forms differ in length (dotless i and I).
    NameOccurrences uneven(u"\u0131xy", u"IXY");
    // IXY is three bytes and each of the other two spellings is four, so a match cannot be assumed
    // to have one fixed length.
    const std::string mixed = "IXY, \xc4\xb1xy and \xc4\xb1Xy";
    for (const std::size_t pieceSize : {mixed.size(), std::size_t{1}}) {
        for (std::size_t at = 0; at < mixed.size(); at += pieceSize)
            uneven.Write(mixed.data() + at, std::min(pieceSize, mixed.size() - at));
        EXPECT_EQ(3u, uneven.Finish()) << "pieces of " << pieceSize;
    }
}

// Compares the counter with a separate place-by-place count over the same bytes, for a name within
// ASCII and one outside it.
TEST(NameOccurrences, CountsWhatAPlaceByPlaceReadingFindsInLongMixedBytes)
{
    struct Case {
        const char* what;
        std::u16string lower;
        std::u16string upper;
        // The name once more, as the bytes of each character in both cases; the reference count
        // and the generated input are built from these, not from the two strings above.
        NameForms utf8;
        NameForms utf16;
    };
    const Case cases[] = {
        {"ASCII", u"tester", u"TESTER",
         {{"t", "T"}, {"e", "E"}, {"s", "S"}, {"t", "T"}, {"e", "E"}, {"r", "R"}},
         {{std::string("t\0", 2), std::string("T\0", 2)}, {std::string("e\0", 2), std::string("E\0", 2)},
          {std::string("s\0", 2), std::string("S\0", 2)}, {std::string("t\0", 2), std::string("T\0", 2)},
          {std::string("e\0", 2), std::string("E\0", 2)}, {std::string("r\0", 2), std::string("R\0", 2)}}},
        {"outside ASCII", u"\u00e5sa", u"\u00c5SA",
         {{"\xc3\xa5", "\xc3\x85"}, {"s", "S"}, {"a", "A"}},
         {{std::string("\xe5\0", 2), std::string("\xc5\0", 2)}, {std::string("s\0", 2), std::string("S\0", 2)},
          {std::string("a\0", 2), std::string("A\0", 2)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bytes drawn from the name's own forms and a few others, so that near misses, overlaps
        // and whole occurrences fall at every offset of a block and across every piece boundary.
        std::vector<std::string> parts{std::string(1, '\0'), "x", " ", "\xc3"};
        for (const NameForms* forms : {&c.utf8, &c.utf16})
            for (const auto& character : *forms)
                parts.insert(parts.end(), {character.first, character.second});
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        std::mt19937 random(11);
        std::string bytes;
        while (bytes.size() < 20000) {
            // About one draw in fifty adds a whole name, each character in a case of its own. The
            // draws add some one and a half bytes on average, so 20000 bytes hold about 250 such
            // names; single parts alone would seldom line up into one.
            if (random() % 50 == 0) {
                const NameForms& forms = random() % 2 ? c.utf8 : c.utf16;
                for (const auto& character : forms)
                    bytes += random() % 2 ? character.first : character.second;
            } else {
                bytes += parts[random() % parts.size()];
            }
        }
        const std::uint64_t expected = CountPlaceByPlace(bytes, c.utf8) + CountPlaceByPlace(bytes, c.utf16);
        // Without enough occurrences the comparison below could pass while showing little.
        ASSERT_GT(expected, 100u);
        NameOccurrences counter(c.lower, c.upper);
        // Pieces of 17 bytes begin one byte further on in each successive stretch of 16, so their
        // boundaries fall at offsets that pieces of 16 never reach.
        for (const std::size_t pieceSize : {bytes.size(), std::size_t{1}, std::size_t{5}, std::size_t{16},
                                            std::size_t{17}, std::size_t{4096}}) {
            for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
                counter.Write(bytes.data() + at, std::min(pieceSize, bytes.size() - at));
            EXPECT_EQ(expected, counter.Finish()) << "pieces of " << pieceSize;
        }
    }
}

} // namespace

