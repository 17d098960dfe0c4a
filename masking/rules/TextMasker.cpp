#include "masking/rules/TextMasker.h"

#include "masking/rules/MaskAroundKey.h"
#include "masking/rules/MaskRule.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Every key contains one of these; the first of them in a key is where it is looked for. They
// are rare in ordinary log text, unlike the letters most keys begin with.
constexpr std::array<char, 5> AnchorCharacters{'=', '"', '<', '@', 'U'};
static_assert(AnchorCharacters.size() == TextMasker<char>::AnchorClasses, "one anchor list per anchor character");

constexpr std::size_t BlockSize = 16; // characters compared at once

// Blocks are compared with SSE2 where the build has it (64-bit x86 always does); elsewhere, and
// for 32-bit characters, plain loops do the same work.
template <typename CharT>
constexpr bool VectorBlocks =
#if defined(__SSE2__)
    sizeof(CharT) <= 2;
#else
    false;
#endif

// Anchor class of every ASCII value, AnchorCharacters.size() for the rest.
constexpr std::array<std::uint8_t, 128> AnchorClassTable = [] {
    std::array<std::uint8_t, 128> table{};
    for (auto& entry : table)
        entry = static_cast<std::uint8_t>(AnchorCharacters.size());
    for (std::size_t i = 0; i < AnchorCharacters.size(); ++i)
        table[static_cast<unsigned char>(AnchorCharacters[i])] = static_cast<std::uint8_t>(i);
    return table;
}();

std::size_t AnchorClassOf(std::uint32_t value)
{
    return value < AnchorClassTable.size() ? AnchorClassTable[value] : AnchorCharacters.size();
}

// Finds which of BlockSize characters equal one of N target characters. The targets are spread
// over vectors once, outside the loops that use them.
template <typename CharT, std::size_t N>
class BlockMatcher {
public:
    explicit BlockMatcher(const std::array<CharT, N>& targets) : targets_(targets)
    {
#if defined(__SSE2__)
        for (std::size_t i = 0; i < N; ++i) {
            if constexpr (sizeof(CharT) == 1)
                wanted_[i] = _mm_set1_epi8(static_cast<char>(targets[i]));
            else if constexpr (sizeof(CharT) == 2)
                wanted_[i] = _mm_set1_epi16(static_cast<short>(targets[i]));
        }
#endif
    }

    // Bit i is set when text[i] equals one of the targets.
    std::uint32_t Matches(const CharT* text) const
    {
#if defined(__SSE2__)
        if constexpr (sizeof(CharT) == 1) {
            const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
            __m128i hits = _mm_cmpeq_epi8(data, wanted_[0]);
            for (std::size_t i = 1; i < N; ++i)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(data, wanted_[i]));
            return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
        } else if constexpr (sizeof(CharT) == 2) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 8));
            __m128i lowHits = _mm_cmpeq_epi16(low, wanted_[0]);
            __m128i highHits = _mm_cmpeq_epi16(high, wanted_[0]);
            for (std::size_t i = 1; i < N; ++i) {
                lowHits = _mm_or_si128(lowHits, _mm_cmpeq_epi16(low, wanted_[i]));
                highHits = _mm_or_si128(highHits, _mm_cmpeq_epi16(high, wanted_[i]));
            }
            // 0xFFFF/0 per code unit packs to 0xFF/0 per byte: one mask bit per code unit.
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lowHits, highHits)));
        }
#endif
        std::uint32_t mask = 0;
        for (std::size_t i = 0; i < BlockSize; ++i)
            for (const CharT target : targets_)
                if (text[i] == target)
                    mask |= 1u << i;
        return mask;
    }

private:
    std::array<CharT, N> targets_;
#if defined(__SSE2__)
    __m128i wanted_[N];
#endif
};

inline unsigned LowestBit(std::uint32_t mask)
{
    return static_cast<unsigned>(__builtin_ctz(mask));
}

template <typename CharT>
bool SameCharacters(const CharT* text, const CharT* wanted, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] != wanted[i])
            return false;
    return true;
}

// First place at or after from where name begins, and the code units it matches there; npos
// when there is none. When every character's two cases are one code unit each, blocks are
// filtered by the name's first and last character together, so a common first letter costs little.
template <typename CharT>
std::pair<std::size_t, std::size_t> FindCaselessName(std::basic_string_view<CharT> text, const CaselessName<CharT>& name,
                                                     std::size_t from)
{
    const std::size_t characters = name.lower.size();
    const CharT* data = text.data();
    const std::size_t size = text.size();
    const bool singleUnits = std::all_of(name.lower.begin(), name.lower.end(), [](const auto& c) { return c.size() == 1; }) &&
                             std::all_of(name.upper.begin(), name.upper.end(), [](const auto& c) { return c.size() == 1; });
    std::size_t i = from;
    if (VectorBlocks<CharT> && singleUnits && size >= characters) {
        const BlockMatcher<CharT, 2> firstMatcher(std::array<CharT, 2>{name.lower.front()[0], name.upper.front()[0]});
        const BlockMatcher<CharT, 2> lastMatcher(std::array<CharT, 2>{name.lower.back()[0], name.upper.back()[0]});
        for (; i + characters - 1 + BlockSize <= size; i += BlockSize) {
            std::uint32_t mask = firstMatcher.Matches(data + i) & lastMatcher.Matches(data + i + characters - 1);
            while (mask != 0) {
                const std::size_t at = i + LowestBit(mask);
                if (const std::size_t length = name.MatchAt(data + at, size - at))
                    return {at, length};
                mask &= mask - 1;
            }
        }
    }
    const CharT firstLower = name.lower.front()[0];
    const CharT firstUpper = name.upper.front()[0];
    for (; i < size; ++i)
        if (data[i] == firstLower || data[i] == firstUpper)
            if (const std::size_t length = name.MatchAt(data + i, size - i))
                return {i, length};
    return {text.npos, 0};
}

std::uint64_t SaturatingSubtract(std::uint64_t value, std::uint64_t amount)
{
    return value > amount ? value - amount : 0;
}

} // namespace

template <typename CharT>
TextMasker<CharT>::TextMasker(View userName, std::size_t roundSize)
    : TextMasker(userName.empty() ? std::vector<CaselessName<CharT>>()
                                  : std::vector<CaselessName<CharT>>{CaselessName<CharT>::Exact(userName)},
                 roundSize)
{
}

template <typename CharT>
TextMasker<CharT>::TextMasker(std::vector<CaselessName<CharT>> names, std::size_t roundSize)
    : roundSize_(std::clamp<std::size_t>(roundSize, 1, std::size_t{1} << 26))
{
    for (CaselessName<CharT>& name : names) {
        if (name.lower.empty() || name.lower.size() != name.upper.size())
            continue;
        longestName_ = std::max(longestName_, name.Longest());
        names_.push_back(std::move(name));
    }
    for (std::size_t r = 0; r < MaskRules.size(); ++r) {
        const MaskRule& source = MaskRules[r];
        CompiledRule& rule = rules_[r];
        rule.keyLength = source.key.size();
        std::copy(source.key.begin(), source.key.end(), rule.key.begin());
        rule.anchorClass = AnchorCharacters.size();
        for (std::size_t i = 0; i < source.key.size() && rule.anchorClass == AnchorCharacters.size(); ++i) {
            rule.anchorClass = AnchorClassOf(static_cast<unsigned char>(source.key[i]));
            rule.anchorOffset = i;
        }
        if (rule.anchorClass == AnchorCharacters.size())
            throw std::logic_error("mask rule key without an anchor character");
        rule.maskBefore = source.maskBefore;
        rule.maskAfter = source.maskAfter;
        rule.limit = static_cast<std::size_t>(std::max(source.limit, 0));
        rule.stopCharacter = static_cast<CharT>(static_cast<unsigned char>(source.stopCharacter));
        for (std::size_t value = 0; value < rule.wordCharacter.size(); ++value)
            rule.wordCharacter[value] = !IsStopCharacter(static_cast<CharT>(value), source.extraWordCharacters);
    }
    searchFrom_.fill(0);
}

template <typename CharT>
void TextMasker<CharT>::Write(View piece, String& out)
{
    while (!piece.empty()) {
        const std::size_t length = std::min(piece.size(), roundSize_);
        TakeInput(piece.substr(0, length), false);
        piece.remove_prefix(length);
        if (unscanned_ >= roundSize_)
            RunRound(false, out);
    }
}

template <typename CharT>
void TextMasker<CharT>::Finish(String& out)
{
    TakeInput(View(), true);
    RunRound(true, out);
    window_.clear();
    base_ = 0;
    searchFrom_.fill(0);
}

// Each name's next place is kept while the same text is searched (fresh is true for its first
// search): a name that occurs often does not make the others be searched again and again.
template <typename CharT>
std::pair<std::size_t, std::size_t> TextMasker<CharT>::FindName(View text, std::size_t from, bool fresh)
{
    if (fresh)
        nextPlaces_.assign(names_.size(), {0, 0});
    std::pair<std::size_t, std::size_t> first{text.npos, 0};
    for (std::size_t n = 0; n < names_.size(); ++n) {
        std::pair<std::size_t, std::size_t>& next = nextPlaces_[n];
        if (fresh || (next.first != text.npos && next.first < from))
            next = FindCaselessName(text, names_[n], from);
        if (next.first < first.first || (next.first == first.first && next.second > first.second))
            first = next;
    }
    return first;
}

// The user-name step: input goes to the window with every user name replaced; the tail that
// may be the beginning of a user name waits in carry_ for the next piece.
template <typename CharT>
void TextMasker<CharT>::TakeInput(View data, bool final)
{
    const std::size_t nameLength = longestName_;
    if (nameLength == 0) {
        AppendWindow(data);
        return;
    }
    static const String replacement(UserNameReplacement.begin(), UserNameReplacement.end());

    // A name that begins in the carried tail ends within the first nameLength - 1 characters of
    // the new data, so only that junction is searched in a copy; the rest is searched in place.
    std::size_t dataFrom = 0;
    if (!carry_.empty()) {
        if (data.size() < nameLength - 1 && !final) {
            // Too little new data for the junction: search carry and data together.
            scratch_.assign(carry_);
            scratch_.append(data);
            carry_.clear();
            data = View(scratch_);
        } else {
            scratch_.assign(carry_);
            scratch_.append(data.substr(0, nameLength - 1));
            const View junction(scratch_);
            const std::size_t carried = carry_.size();
            std::size_t from = 0;
            for (auto found = FindName(junction, from, true); found.first != junction.npos && found.first < carried;
                 found = FindName(junction, from, false)) {
                AppendWindow(junction.substr(from, found.first - from));
                AppendWindow(replacement);
                ++counts_[0];
                from = found.first + found.second;
            }
            if (from < carried)
                AppendWindow(junction.substr(from, carried - from));
            dataFrom = from > carried ? from - carried : 0;
            carry_.clear();
        }
    }

    // A place from which the longest name would run past the data waits for the next piece: a
    // shorter name found there may yet be the start of a longer one.
    const std::size_t mayBeginName = data.size() > nameLength - 1 ? data.size() - (nameLength - 1) : 0;
    std::size_t from = dataFrom;
    for (auto found = FindName(data, from, true); found.first != data.npos && (final || found.first < mayBeginName);
         found = FindName(data, from, false)) {
        AppendWindow(data.substr(from, found.first - from));
        AppendWindow(replacement);
        ++counts_[0];
        from = found.first + found.second;
    }
    const std::size_t keep = final ? data.size() : std::max(from, mayBeginName);
    AppendWindow(data.substr(from, keep - from));
    carry_.assign(data.substr(keep));
}

template <typename CharT>
void TextMasker<CharT>::AppendWindow(View data)
{
    window_.append(data);
    unscanned_ += data.size();
}

template <typename CharT>
void TextMasker<CharT>::FindAnchors()
{
    for (auto& list : anchors_)
        list.clear();
    std::array<CharT, AnchorCharacters.size()> targets{};
    for (std::size_t i = 0; i < targets.size(); ++i)
        targets[i] = static_cast<CharT>(static_cast<unsigned char>(AnchorCharacters[i]));
    const BlockMatcher<CharT, AnchorCharacters.size()> matcher(targets);
    const CharT* data = window_.data();
    const std::size_t size = window_.size();
    std::size_t i = 0;
    for (; VectorBlocks<CharT> && i + BlockSize <= size; i += BlockSize) {
        std::uint32_t mask = matcher.Matches(data + i);
        while (mask != 0) {
            const std::size_t at = i + LowestBit(mask);
            anchors_[AnchorClassOf(CharacterValue(data[at]))].push_back(static_cast<std::uint32_t>(at));
            mask &= mask - 1;
        }
    }
    for (; i < size; ++i) {
        const std::size_t anchorClass = AnchorClassOf(CharacterValue(data[i]));
        if (anchorClass < anchors_.size())
            anchors_[anchorClass].push_back(static_cast<std::uint32_t>(i));
    }
}

// One round: every rule in table order handles the occurrences whose characters, read and
// written, are already final for the rules before it. The window then hands out the part that
// no rule will touch again.
template <typename CharT>
void TextMasker<CharT>::RunRound(bool final, String& out)
{
    FindAnchors();
    const std::uint64_t end = base_ + window_.size();
    std::uint64_t ready = end; // below this the text is final for the rules applied so far
    for (std::size_t r = 0; r < rules_.size(); ++r) {
        const CompiledRule& rule = rules_[r];
        const std::uint64_t upTo = final ? end : SaturatingSubtract(ready, rule.keyLength + rule.limit);
        ApplyRule(r, end, upTo);
        if (!final)
            ready = SaturatingSubtract(upTo, rule.maskBefore ? rule.limit : 0);
    }
    const std::uint64_t done = std::max(base_, final ? end : ready);
    const std::size_t handOut = static_cast<std::size_t>(done - base_);
    out.append(window_.data(), handOut);
    window_.erase(0, handOut);
    base_ = done;
    unscanned_ = 0;
}

template <typename CharT>
bool TextMasker<CharT>::StopsAt(const CompiledRule& rule, CharT character) const
{
    if (rule.stopCharacter != 0)
        return character == rule.stopCharacter;
    const std::uint32_t value = CharacterValue(character);
    return value >= rule.wordCharacter.size() || !rule.wordCharacter[value];
}

// Occurrences of one rule's key that start in [searchFrom_, upTo), from the left, each searched
// after the previous one's key as in MaskAroundKey.
template <typename CharT>
void TextMasker<CharT>::ApplyRule(std::size_t index, std::uint64_t end, std::uint64_t upTo)
{
    const CompiledRule& rule = rules_[index];
    std::uint64_t from = searchFrom_[index];
    if (upTo <= from)
        return;
    CharT* const data = window_.data();
    const std::size_t size = window_.size();
    const CharT mask = static_cast<CharT>(MaskCharacter);
    for (const std::uint32_t anchor : anchors_[rule.anchorClass]) {
        if (anchor < rule.anchorOffset)
            continue;
        const std::size_t at = anchor - rule.anchorOffset;
        const std::uint64_t position = base_ + at;
        if (position < from)
            continue;
        if (position >= upTo || position + rule.keyLength > end)
            break;
        if (!SameCharacters(data + at, rule.key.data(), rule.keyLength))
            continue;
        bool masked = false;
        if (rule.maskBefore && position > 0) {
            for (std::size_t i = 1; i <= rule.limit; ++i) {
                assert(at >= i); // the window keeps what a rule may still mask in front of a key
                CharT& character = data[at - i];
                if (StopsAt(rule, character))
                    break;
                character = mask;
                masked = true;
                if (position == i)
                    break;
            }
        }
        if (rule.maskAfter) {
            const std::size_t start = at + rule.keyLength;
            for (std::size_t i = 0; i < rule.limit && start + i < size; ++i) {
                CharT& character = data[start + i];
                if (StopsAt(rule, character))
                    break;
                character = mask;
                masked = true;
            }
        }
        if (masked && counting_)
            ++counts_[index + 1];
        from = position + rule.keyLength;
    }
    searchFrom_[index] = std::max(from, upTo);
}

std::string_view MaskStepName(std::size_t index)
{
    return index == 0 ? std::string_view("user name") : MaskRules.at(index - 1).key;
}

template class TextMasker<char>;
template class TextMasker<char16_t>;
template class TextMasker<wchar_t>;
