#pragma once
#include "masking/rules/CaselessName.h"
#include "masking/rules/MaskRule.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Masks personal data in a text that arrives in pieces of any size, holding only a small window
// of it: the user name becomes "***", then the characters beside the keys of MaskRules become
// '*'. The output is exactly what MaskRuleByRule gives for the whole text at once, whatever the
// piece sizes; keys, user names and masked spans may cross piece boundaries.
//
// Instead of one pass per rule over the whole text, each window of the text is scanned once for
// the few characters that every key contains (its anchor), and each rule then checks only those
// places, in table order. Masking writes nothing but '*' and no key contains '*', so a place can
// only stop being an occurrence, never become one. A rule may work on a place once every earlier
// rule is done with all characters it reads; the window keeps the short tail that is not yet.
//
// How many places of a text each step masked: [0] the user name, [1 + i] MaskRules[i] (an
// occurrence of its key that turned at least one character into '*').
using MaskCounts = std::array<std::uint64_t, MaskRules.size() + 1>;
// The name of a step of MaskCounts: "user name", or the rule's key.
std::string_view MaskStepName(std::size_t index);

// CharT: char for UTF-8 bytes, char16_t or wchar_t for UTF-16 code units.
template <typename CharT>
class TextMasker {
public:
    using String = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;

    // Characters masked per round; a round's data stays in the processor's cache.
    static constexpr std::size_t DefaultRoundSize = 64 * 1024;
    // Anchor characters that keys are found by (their list is in TextMasker.cpp, checked against this).
    static constexpr std::size_t AnchorClasses = 5;

    // One name, matched exactly as it is written.
    explicit TextMasker(View userName, std::size_t roundSize = DefaultRoundSize);
    // Names matched in any of their cases (CaselessName); at one place the longest.
    explicit TextMasker(std::vector<CaselessName<CharT>> names, std::size_t roundSize = DefaultRoundSize);

    // Masks the next piece of the text and appends to out the part of the result that is final.
    void Write(View piece, String& out);
    // Ends the text: appends the rest of the result. The masker is then ready for a new text.
    void Finish(String& out);
    // Whether the places masked are counted (they are unless switched off; the benchmark compares).
    void CountPlaces(bool on) { counting_ = on; }
    // The places masked since the last call (counted across texts until taken).
    MaskCounts TakeCounts()
    {
        const MaskCounts counts = counts_;
        counts_.fill(0);
        return counts;
    }

private:
    struct CompiledRule {
        std::size_t keyLength;
        std::array<CharT, LongestMaskKey> key;
        std::size_t anchorClass;  // which anchor list finds the key
        std::size_t anchorOffset; // where the anchor stands in the key
        bool maskBefore;
        bool maskAfter;
        std::size_t limit;
        CharT stopCharacter; // 0 when wordCharacter decides
        std::array<bool, 128> wordCharacter;
    };

    void TakeInput(View data, bool final);
    void AppendWindow(View data);
    void RunRound(bool final, String& out);
    void FindAnchors();
    void ApplyRule(std::size_t index, std::uint64_t end, std::uint64_t upTo);
    bool StopsAt(const CompiledRule& rule, CharT character) const;

    // The first place at or after from where a name begins, and its length; npos when none.
    std::pair<std::size_t, std::size_t> FindName(View text, std::size_t from, bool fresh);

    std::vector<CaselessName<CharT>> names_;
    std::size_t longestName_ = 0; // code units of the longest text a name matches
    std::vector<std::pair<std::size_t, std::size_t>> nextPlaces_; // FindName's, per name
    std::size_t roundSize_;
    String carry_;                 // input held back: it may begin a user name
    String scratch_;               // carry plus new input while the user name is searched
    String window_;                // text with the user name replaced, from offset base_ on
    std::uint64_t base_ = 0;       // offset of window_[0] in that text
    std::size_t unscanned_ = 0;    // window characters added since the last round
    std::array<CompiledRule, MaskRules.size()> rules_;
    std::array<std::uint64_t, MaskRules.size()> searchFrom_; // where each rule's next search starts
    std::array<std::vector<std::uint32_t>, AnchorClasses> anchors_; // window indexes, one list per anchor character
    MaskCounts counts_{};
    bool counting_ = true;
};

extern template class TextMasker<char>;
extern template class TextMasker<char16_t>;
extern template class TextMasker<wchar_t>;

// Masks a whole text at once.
template <typename CharT, typename Names>
std::basic_string<CharT> MaskText(std::basic_string_view<CharT> text, Names names)
{
    TextMasker<CharT> masker(std::move(names));
    std::basic_string<CharT> out;
    out.reserve(text.size() + 16);
    masker.Write(text, out);
    masker.Finish(out);
    return out;
}
