// Fuzzer for the rule engine: arbitrary bytes masked in both forms must come out the same whole,
// in random pieces and rule by rule; only the user-name step may change the length, and masking
// may only turn characters into '*'. The leak check's name counter must find in the same bytes, in
// random pieces, what a place-by-place reading finds. Built with -fsanitize=fuzzer,address,undefined, so a write
// past the end of any buffer stops the run.
#include "masking/rules/MaskAroundKey.h"
#include "masking/rules/NameOccurrences.h"
#include "masking/rules/TextMasker.h"
#include "tests/masking/NamePlaces.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "masking fuzzer: %s\n", what);
        std::abort();
    }
}

template <typename CharT>
std::size_t CountOccurrences(std::basic_string_view<CharT> text, std::basic_string_view<CharT> name)
{
    if (name.empty())
        return 0;
    std::size_t count = 0;
    for (std::size_t at = text.find(name); at != text.npos; at = text.find(name, at + name.size()))
        ++count;
    return count;
}

template <typename CharT>
void CheckForm(const std::basic_string<CharT>& text, const std::basic_string<CharT>& name,
               const std::uint8_t* control, std::size_t controlSize)
{
    using String = std::basic_string<CharT>;
    const String ruleByRule = MaskRuleByRule<CharT>(text, name);
    const String whole = MaskText<CharT>(text, name);
    Check(whole == ruleByRule, "whole-text masking differs from rule-by-rule masking");

    // Piece sizes and the round size come from the control bytes, tiny ones included.
    const std::size_t roundSize = controlSize > 0 ? 1 + control[0] % 97 : 1;
    TextMasker<CharT> masker(name, roundSize);
    String pieces;
    std::basic_string_view<CharT> rest(text);
    for (std::size_t i = 1; !rest.empty(); ++i) {
        const std::size_t piece = std::min<std::size_t>(rest.size(), controlSize > 0 ? 1 + control[i % controlSize] % 33 : 1);
        // The piece is copied so that reading past its end is caught.
        const String copy(rest.substr(0, piece));
        masker.Write(copy, pieces);
        rest.remove_prefix(piece);
    }
    masker.Finish(pieces);
    Check(pieces == whole, "piece-wise masking differs from whole-text masking");

    const std::size_t replaced = CountOccurrences<CharT>(text, name);
    const String afterName = ReplaceAll<CharT>(text, name, String(3, static_cast<CharT>('*')));
    Check(whole.size() == text.size() + replaced * 3 - replaced * name.size(),
          "length changed by more than the user-name step");
    Check(whole.size() == afterName.size(), "length differs from the user-name step's");
    for (std::size_t i = 0; i < whole.size(); ++i)
        Check(whole[i] == afterName[i] || whole[i] == static_cast<CharT>('*'), "a character became something but '*'");
}

// The name's bytes taken as characters up to U+00FF, matched in ASCII's two cases.
void CheckNameCount(const std::string& bytes, const std::string& name, const std::uint8_t* control,
                    std::size_t controlSize)
{
    if (name.empty())
        return;
    std::u16string lower, upper;
    NameForms utf8, utf16;
    for (const char c : name) {
        const auto unit = static_cast<unsigned char>(c);
        const bool letter = (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
        const char16_t cases[] = {static_cast<char16_t>(letter ? (unit | 0x20) : unit),
                                  static_cast<char16_t>(letter ? (unit & ~0x20) : unit)};
        lower.push_back(cases[0]);
        upper.push_back(cases[1]);
        std::string inUtf8[2], inUtf16[2];
        for (int i = 0; i < 2; ++i) {
            inUtf8[i] = cases[i] < 0x80 ? std::string(1, static_cast<char>(cases[i]))
                                        : std::string{static_cast<char>(0xC0 | (cases[i] >> 6)),
                                                      static_cast<char>(0x80 | (cases[i] & 0x3F))};
            inUtf16[i] = std::string{static_cast<char>(cases[i]), '\0'};
        }
        utf8.emplace_back(inUtf8[0], inUtf8[1]);
        utf16.emplace_back(inUtf16[0], inUtf16[1]);
    }
    NameOccurrences counter(lower, upper);
    std::string_view rest(bytes);
    for (std::size_t i = 0; !rest.empty(); ++i) {
        const std::size_t piece = std::min<std::size_t>(rest.size(), controlSize > 0 ? 1 + control[i % controlSize] % 41 : 1);
        const std::string copy(rest.substr(0, piece)); // copied so that reading past its end is caught
        counter.Write(copy.data(), copy.size());
        rest.remove_prefix(piece);
    }
    Check(counter.Finish() == CountPlaceByPlace(bytes, utf8) + CountPlaceByPlace(bytes, utf16),
          "the name counter differs from a place-by-place reading");
}

} // namespace

// Layout of the input: byte 0 = user-name length (mod 8), then the name, then 4 control bytes,
// then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t nameLength = std::min<std::size_t>(data[0] % 8, size - 1);
    const std::uint8_t* name = data + 1;
    const std::size_t afterName = 1 + nameLength;
    const std::size_t controlSize = std::min<std::size_t>(4, size - afterName);
    const std::uint8_t* control = data + afterName;
    const std::uint8_t* text = control + controlSize;
    const std::size_t textSize = size - afterName - controlSize;

    const std::string bytes(reinterpret_cast<const char*>(text), textSize);
    const std::string narrowName(reinterpret_cast<const char*>(name), nameLength);
    CheckForm<char>(bytes, narrowName, control, controlSize);
    CheckNameCount(bytes, narrowName, control, controlSize);

    // UTF-16: little-endian code units from the same bytes (an odd last byte is dropped).
    std::u16string wideText(textSize / 2, u'\0');
    for (std::size_t i = 0; i < wideText.size(); ++i)
        wideText[i] = static_cast<char16_t>(text[2 * i] | (text[2 * i + 1] << 8));
    std::u16string wideName;
    for (std::size_t i = 0; i < nameLength; ++i)
        wideName.push_back(static_cast<char16_t>(name[i]));
    CheckForm<char16_t>(wideText, wideName, control, controlSize);
    return 0;
}
