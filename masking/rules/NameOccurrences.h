#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Counts where a name occurs in bytes that arrive in pieces of any size, whatever they are (text
// or binary): as UTF-8 and as UTF-16 little-endian, at any byte offset, each character in either
// of its two cases. Pieces may split an occurrence anywhere.
class NameOccurrences {
public:
    // lower and upper: the name in lower and in upper case, UTF-16, character for character.
    NameOccurrences(std::u16string_view lower, std::u16string_view upper);

    void Write(const char* data, std::size_t size);
    // Ends the bytes: the count of the whole; the counter is then ready for new bytes.
    std::uint64_t Finish();

private:
    // One encoding's form of the name: per character, its two cases' bytes. When both cases of
    // every character have the same length, each byte position has a class of allowed bytes and
    // the search skips ahead as far as the two bytes at a window's end allow (most bytes of a
    // text are never looked at); otherwise every place that begins like the name is tried.
    struct Pattern {
        std::vector<std::string> lower;
        std::vector<std::string> upper;
        std::vector<std::array<bool, 256>> classes; // empty: the forms differ in length somewhere
        std::vector<std::uint8_t> skip;             // by the window's last two bytes; 0: try here
    };
    static void Prepare(Pattern& pattern);
    bool MatchesAt(const Pattern& pattern, const char* at, const char* end) const;
    // Counts the occurrences that begin in bytes_[0, upTo).
    void Scan(std::size_t upTo);
    std::uint64_t ScanBySkipping(const Pattern& pattern, std::size_t upTo) const;
    std::uint64_t ScanByFirstBytes(const Pattern& pattern, std::size_t upTo) const;

    Pattern utf8_;
    Pattern utf16_;
    std::size_t longest_ = 0; // bytes of the longest form
    std::string bytes_;       // the undecided tail of the last piece, then the new piece
    std::uint64_t count_ = 0;
};
