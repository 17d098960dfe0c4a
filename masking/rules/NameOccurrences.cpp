/*
 * Counts how often names occur in a stream of bytes that arrives in pieces, whatever the encoding
 * of the text in it. Each name becomes up to three byte patterns (UTF-8, UTF-16 little-endian and
 * ANSI), prepared once at construction. Write counts the occurrences whose beginning can already
 * be decided and keeps a short tail for those that may run into the next piece; Finish decides the
 * tail, returns the total and resets the counter for another stream. Patterns whose two cases have
 * equal byte lengths are searched in blocks of sixteen, the others by their first byte.
 */
#include "masking/rules/NameOccurrences.h"

#include <algorithm>
#include <cstring>

namespace {

// One UTF-16 code unit (a surrogate is taken as it is) in both encodings.
std::string Utf8Of(char16_t unit)
{
    std::string out;
    // For example 0xE9 takes the two-byte branch and gives C3 A9. A lone surrogate falls into the
    // three-byte branch.
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

std::string Utf16LeOf(char16_t unit)
{
    // Low byte first: 0x0041 gives 41 00.
    return std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
}

// UTF-8 of a name whose surrogate pairs are joined into one character.
std::vector<std::string> Utf8Characters(std::u16string_view name)
{
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i];
        // D83D followed by DE00 gives the code 0x1F600 and the bytes F0 9F 98 80. A surrogate
        // without its partner is encoded by itself below.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
            const char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            characters.push_back(std::string{static_cast<char>(0xF0 | (code >> 18)),
                                             static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                                             static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                                             static_cast<char>(0x80 | (code & 0x3F))});
            ++i;
        } else {
            characters.push_back(Utf8Of(unit));
        }
    }
    return characters;
}

} // namespace

// Without ANSI spellings AddName sees lengths that differ from the name's, so only the UTF-8 and
// UTF-16 patterns are made.
NameOccurrences::NameOccurrences(std::u16string_view lower, std::u16string_view upper)
    : NameOccurrences(std::vector<NameSpelling>{{std::u16string(lower), std::u16string(upper), {}, {}}})
{
}

NameOccurrences::NameOccurrences(const std::vector<NameSpelling>& names)
{
    for (const NameSpelling& name : names)
        AddName(name);
}

void NameOccurrences::AddName(const NameSpelling& name)
{
    // The cases are paired unit by unit, so both are cut to the shorter one; an empty case drops
    // the name.
    const std::size_t length = std::min(name.lower.size(), name.upper.size());
    if (length == 0)
        return;
    const std::u16string_view lower = std::u16string_view(name.lower).substr(0, length);
    const std::u16string_view upper = std::u16string_view(name.upper).substr(0, length);
    Pattern utf8;
    utf8.lower = Utf8Characters(lower);
    utf8.upper = Utf8Characters(upper);
    if (utf8.lower.size() != utf8.upper.size())
        utf8.upper = utf8.lower; // cases that pair differently: the lower case alone
    Pattern utf16;
    for (std::size_t i = 0; i < length; ++i) {
        utf16.lower.push_back(Utf16LeOf(lower[i]));
        utf16.upper.push_back(Utf16LeOf(upper[i]));
    }
    std::size_t utf8Length = 0;
    for (std::size_t i = 0; i < utf8.lower.size(); ++i)
        utf8Length += std::max(utf8.lower[i].size(), utf8.upper[i].size());
    // The longest match over all names and encodings, from which Write sizes its tail. Three ASCII
    // letters need 3 bytes in UTF-8 and 6 in UTF-16, so 6. The ANSI pattern has one byte a unit
    // and cannot exceed this.
    longest_ = std::max({longest_, utf8Length, 2 * length});
    // The ANSI bytes, when they are not the UTF-8 ones (a name in ASCII is the same in both).
    Pattern ansi;
    // Used only with one byte per code unit, since otherwise byte i would not belong to unit i.
    if (name.ansiLower.size() == length && name.ansiUpper.size() == length) {
        for (std::size_t i = 0; i < length; ++i) {
            ansi.lower.emplace_back(1, name.ansiLower[i]);
            ansi.upper.emplace_back(1, name.ansiUpper[i]);
        }
        // Keeping an identical pattern would count each occurrence twice.
        if (ansi.lower == utf8.lower && ansi.upper == utf8.upper)
            ansi = Pattern();
    }
    for (Pattern* pattern : {&utf8, &utf16, &ansi}) {
        if (pattern->lower.empty())
            continue;
        Prepare(*pattern);
        patterns_.push_back(std::move(*pattern));
    }
}

void NameOccurrences::Prepare(Pattern& pattern)
{
    for (std::size_t i = 0; i < pattern.lower.size(); ++i) {
        const std::string& lower = pattern.lower[i];
        const std::string& upper = pattern.upper[i];
        // With forms of different lengths the place of later bytes depends on the case found, so
        // no fixed class per position exists. Empty classes send the pattern to CountByFirstBytes.
        if (lower.size() != upper.size()) {
            pattern.classes.clear();
            return;
        }
        for (std::size_t k = 0; k < lower.size(); ++k) {
            std::array<bool, 256> allowed{};
            allowed[static_cast<unsigned char>(lower[k])] = true;
            allowed[static_cast<unsigned char>(upper[k])] = true;
            pattern.classes.push_back(allowed);
        }
    }
    const std::size_t length = pattern.classes.size();
    if (length < 2) {
        pattern.classes.clear();
        return;
    }
    // Probes: the first byte, the last and one halfway, each moved back to a byte that cannot be
    // zero where there is one (the high bytes of UTF-16 text are zero, and so is much of a binary
    // file).
    const auto nonZeroAtOrBefore = [&pattern](std::size_t at) {
        for (std::size_t k = at; k > 0; --k)
            if (!pattern.classes[k][0])
                return k;
        return at;
    };
    // For "anna" in UTF-16, 8 bytes long, the probes are 0, 4 and 6: the last byte, 7, is a zero
    // high byte, so the probe moves back. The offsets never descend, which CountByClasses relies
    // on for its reading limit.
    pattern.probes = {0, nonZeroAtOrBefore(length / 2), nonZeroAtOrBefore(length - 1)};
}

bool NameOccurrences::MatchesAt(const Pattern& pattern, const char* at, const char* end)
{
    if (pattern.lower.empty())
        return false;
    for (std::size_t i = 0; i < pattern.lower.size(); ++i) {
        bool matched = false;
        // Each character may match in either case independently of its neighbours. The remaining
        // length is tested before memcmp, so nothing is read past end.
        for (const std::string* form : {&pattern.lower[i], &pattern.upper[i]}) {
            if (static_cast<std::size_t>(end - at) >= form->size() && std::memcmp(at, form->data(), form->size()) == 0) {
                at += form->size();
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return true;
}

namespace {

// Sixteen bytes tested at once; the compiler makes one vector instruction of each operation where
// the machine has them (SSE2 on x86), plain byte operations elsewhere.
typedef unsigned char Block __attribute__((vector_size(16)));
typedef signed char ByteMask __attribute__((vector_size(16))); // what comparing blocks gives: 0 or -1 a byte
constexpr std::size_t BlockBytes = sizeof(Block);

Block LoadBlock(const unsigned char* at)
{
    Block block;
    // Copied rather than dereferenced, because the address need not be aligned to sixteen bytes.
    std::memcpy(&block, at, BlockBytes);
    return block;
}

Block Filled(unsigned char byte)
{
    Block block;
    std::memset(&block, byte, BlockBytes);
    return block;
}

bool AnyByteSet(ByteMask mask)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// A byte class of at most two bytes, tested on a block: 0xFF where a byte is in it, 0 elsewhere.
struct TwoBytes {
    Block first;
    Block second;

    explicit TwoBytes(const std::array<bool, 256>& allowed)
    {
        std::vector<unsigned char> bytes;
        for (std::size_t b = 0; b < allowed.size(); ++b)
            if (allowed[b])
                bytes.push_back(static_cast<unsigned char>(b));
        // A class with a single byte fills both blocks with it. At least one byte must be allowed,
        // which Prepare ensures by setting one for each class.
        first = Filled(bytes.front());
        second = Filled(bytes.back());
    }
    ByteMask In(Block block) const { return (block == first) | (block == second); }
};

// The caller must make sure that as many bytes as there are classes can be read from at.
bool ClassesMatchAt(const std::vector<std::array<bool, 256>>& classes, const unsigned char* at)
{
    for (std::size_t k = 0; k < classes.size(); ++k)
        if (!classes[k][at[k]])
            return false;
    return true;
}

} // namespace

std::uint64_t NameOccurrences::CountByClasses(const Pattern& pattern, const unsigned char* data, std::size_t size,
                                              std::size_t upTo)
{
    const std::size_t length = pattern.classes.size();
    if (size < length)
        return 0;
    // Only beginnings with room for the whole pattern remain: 20 bytes and a pattern of 8 leave
    // 13, at 0 to 12. The test above keeps the subtraction from wrapping.
    upTo = std::min(upTo, size - length + 1);
    const std::size_t farthest = pattern.probes.back(); // the probes are in ascending order
    const TwoBytes probe[] = {TwoBytes(pattern.classes[pattern.probes[0]]), TwoBytes(pattern.classes[pattern.probes[1]]),
                              TwoBytes(pattern.classes[pattern.probes[2]])};
    std::uint64_t found = 0;
    std::size_t at = 0;
    // Both the sixteen beginnings and the farthest probe's block must fit. With size 40, farthest
    // probe 6 and upTo 33, blocks run at 0 and 16, and the beginning at 32 is left to the loop
    // below.
    for (; at + BlockBytes <= upTo && at + farthest + BlockBytes <= size; at += BlockBytes) {
        // Each load is shifted by its probe's offset, so byte i of all three masks speaks about
        // the beginning at + i.
        const ByteMask candidates = probe[0].In(LoadBlock(data + at + pattern.probes[0])) &
                                 probe[1].In(LoadBlock(data + at + pattern.probes[1])) &
                                 probe[2].In(LoadBlock(data + at + farthest));
        if (!AnyByteSet(candidates))
            continue;
        // The probes look at three positions only, so each candidate is still compared in full.
        for (std::size_t i = 0; i < BlockBytes; ++i)
            found += candidates[i] != 0 && ClassesMatchAt(pattern.classes, data + at + i) ? 1 : 0;
    }
    for (; at < upTo; ++at)
        found += ClassesMatchAt(pattern.classes, data + at) ? 1 : 0;
    return found;
}

std::uint64_t NameOccurrences::CountByFirstBytes(const Pattern& pattern, const char* data, std::size_t size,
                                                 std::size_t upTo)
{
    // A match must begin before upTo but may extend to the end of the data.
    const char* const end = data + size;
    std::uint64_t found = 0;
    const char firsts[] = {pattern.lower[0][0], pattern.upper[0][0]};
    for (std::size_t f = 0; f < 2; ++f) {
        // Equal first bytes would find the same places again and count them twice.
        if (f == 1 && firsts[1] == firsts[0])
            break;
        for (const char* at = data; at < data + upTo; ++at) {
            at = static_cast<const char*>(std::memchr(at, firsts[f], static_cast<std::size_t>(data + upTo - at)));
            if (!at)
                break;
            // The search moves on by one byte even after a match, so overlapping occurrences are
            // each counted.
            found += MatchesAt(pattern, at, end) ? 1 : 0;
        }
    }
    return found;
}

std::uint64_t NameOccurrences::CountBeginningIn(const char* data, std::size_t size, std::size_t upTo) const
{
    // The patterns are counted separately, so a place that matches two of them counts twice.
    std::uint64_t found = 0;
    for (const Pattern& pattern : patterns_) {
        found += pattern.classes.empty()
                     ? CountByFirstBytes(pattern, data, size, upTo)
                     : CountByClasses(pattern, reinterpret_cast<const unsigned char*>(data), size, upTo);
    }
    return found;
}

void NameOccurrences::Write(const char* data, std::size_t size)
{
    // Without a name longest_ is zero and the subtraction below would wrap.
    if (longest_ == 0 || size == 0)
        return;
    // An occurrence that begins in the last `keep` bytes may go on in the next piece.
    const std::size_t keep = longest_ - 1;
    if (!tail_.empty()) {
        const std::size_t before = tail_.size();
        tail_.append(data, std::min(size, keep));
        // The piece is too short to decide the whole old tail. With keep 5, a tail of 4 and a
        // piece of 3 make 7 bytes: the first 2 beginnings have all the bytes they can need and are
        // counted, and 5 bytes stay.
        if (size < keep) {
            if (tail_.size() > keep) {
                const std::size_t decided = tail_.size() - keep;
                count_ += CountBeginningIn(tail_.data(), tail_.size(), decided);
                tail_.erase(0, decided);
            }
            return;
        }
        // Whatever begins in the old tail ends within the keep bytes after it.
        count_ += CountBeginningIn(tail_.data(), tail_.size(), before);
        // The bytes borrowed from the new piece go too; beginnings among them are taken from data
        // itself below, so none counts twice.
        tail_.clear();
    }
    if (size <= keep) {
        tail_.assign(data, size);
        return;
    }
    // The last keep beginnings are left out here and held in the tail, so each is decided once, by
    // a later Write or by Finish.
    count_ += CountBeginningIn(data, size, size - keep);
    tail_.assign(data + size - keep, keep);
}

std::uint64_t NameOccurrences::Finish()
{
    // Nothing follows any more, so all beginnings in the tail are tried; a name cut off by the end
    // does not match.
    const std::uint64_t count = count_ + CountBeginningIn(tail_.data(), tail_.size(), tail_.size());
    tail_.clear();
    count_ = 0;
    return count;
}
