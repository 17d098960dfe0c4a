#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One name to count: in lower and in upper case, UTF-16, character for character; and, when the
// name has characters beyond ASCII, its bytes in the ANSI code page (one byte a character, both
// cases; empty when the code page cannot write it).
struct NameSpelling {
    std::u16string lower;
    std::u16string upper;
    std::string ansiLower;
    std::string ansiUpper;
};

// Counts where names occur in bytes that arrive in pieces of any size, whatever they are (text
// or binary): as UTF-8, as UTF-16 little-endian and in the ANSI code page, at any byte offset,
// each character in either of its two cases. Pieces may split an occurrence anywhere.
class NameOccurrences {
public:
    // lower and upper: the name in lower and in upper case, UTF-16, character for character.
    NameOccurrences(std::u16string_view lower, std::u16string_view upper);
    explicit NameOccurrences(const std::vector<NameSpelling>& names);

    void Write(const char* data, std::size_t size);
    // Ends the bytes: the count of the whole; the counter is then ready for new bytes.
    std::uint64_t Finish();

private:
    // One encoding's form of the name: per character, its two cases' bytes. When both cases of
    // every character have the same length, each byte position has a class of allowed bytes: the
    // search then tests sixteen places at a time at three probe positions of the name and checks
    // the rare places that pass them byte by byte. Otherwise every place that begins like the name
    // is tried.
    struct Pattern {
        std::vector<std::string> lower;
        std::vector<std::string> upper;
        std::vector<std::array<bool, 256>> classes; // empty: the forms differ in length somewhere
        std::array<std::size_t, 3> probes{};        // byte positions the block test looks at
    };
    static void Prepare(Pattern& pattern);
    static bool MatchesAt(const Pattern& pattern, const char* at, const char* end);
    // The occurrences that begin in data[0, upTo) and end within data[0, size).
    std::uint64_t CountBeginningIn(const char* data, std::size_t size, std::size_t upTo) const;
    static std::uint64_t CountByClasses(const Pattern& pattern, const unsigned char* data, std::size_t size,
                                        std::size_t upTo);
    static std::uint64_t CountByFirstBytes(const Pattern& pattern, const char* data, std::size_t size,
                                           std::size_t upTo);

    void AddName(const NameSpelling& name);

    std::vector<Pattern> patterns_; // per name: UTF-8, UTF-16 and, when it differs, ANSI
    std::size_t longest_ = 0; // bytes of the longest form
    std::string tail_;        // the last bytes written, where an occurrence may begin and go on
    std::uint64_t count_ = 0;
};
