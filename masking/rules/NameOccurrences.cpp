#include "masking/rules/NameOccurrences.h"

#include <algorithm>
#include <cstring>

namespace {

// One UTF-16 code unit (a surrogate is taken as it is) in both encodings.
std::string Utf8Of(char16_t unit)
{
    std::string out;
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
    return std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
}

// UTF-8 of a name whose surrogate pairs are joined into one character.
std::vector<std::string> Utf8Characters(std::u16string_view name)
{
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i];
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

NameOccurrences::NameOccurrences(std::u16string_view lower, std::u16string_view upper)
{
    const std::size_t length = std::min(lower.size(), upper.size());
    lower = lower.substr(0, length);
    upper = upper.substr(0, length);
    utf8_.lower = Utf8Characters(lower);
    utf8_.upper = Utf8Characters(upper);
    if (utf8_.lower.size() != utf8_.upper.size())
        utf8_.upper = utf8_.lower; // cases that pair differently: the lower case alone
    for (std::size_t i = 0; i < length; ++i) {
        utf16_.lower.push_back(Utf16LeOf(lower[i]));
        utf16_.upper.push_back(Utf16LeOf(upper[i]));
    }
    std::size_t utf8Length = 0;
    for (std::size_t i = 0; i < utf8_.lower.size(); ++i)
        utf8Length += std::max(utf8_.lower[i].size(), utf8_.upper[i].size());
    longest_ = std::max(utf8Length, 2 * length);
    Prepare(utf8_);
    Prepare(utf16_);
}

void NameOccurrences::Prepare(Pattern& pattern)
{
    for (std::size_t i = 0; i < pattern.lower.size(); ++i) {
        const std::string& lower = pattern.lower[i];
        const std::string& upper = pattern.upper[i];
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
    // How far a window may move on, told by the two bytes at its end: to the nearest place where
    // those two bytes may stand in the name. Longer forms than a byte can tell are tried
    // place by place.
    const std::size_t length = pattern.classes.size();
    if (length < 2 || length > 255) {
        pattern.classes.clear();
        return;
    }
    pattern.skip.assign(65536, static_cast<std::uint8_t>(length - 1));
    for (std::size_t i = 0; i + 1 < length; ++i) {
        for (std::size_t first = 0; first < 256; ++first) {
            if (!pattern.classes[i][first])
                continue;
            for (std::size_t second = 0; second < 256; ++second) {
                if (pattern.classes[i + 1][second])
                    pattern.skip[first << 8 | second] = static_cast<std::uint8_t>(length - 2 - i);
            }
        }
    }
}

bool NameOccurrences::MatchesAt(const Pattern& pattern, const char* at, const char* end) const
{
    if (pattern.lower.empty())
        return false;
    for (std::size_t i = 0; i < pattern.lower.size(); ++i) {
        bool matched = false;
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

std::uint64_t NameOccurrences::ScanBySkipping(const Pattern& pattern, std::size_t upTo) const
{
    const std::size_t length = pattern.classes.size();
    const unsigned char* const data = reinterpret_cast<const unsigned char*>(bytes_.data());
    const std::size_t size = bytes_.size();
    std::uint64_t found = 0;
    for (std::size_t at = 0; at < upTo && at + length <= size;) {
        const std::uint8_t skip = pattern.skip[static_cast<std::size_t>(data[at + length - 2]) << 8 | data[at + length - 1]];
        if (skip != 0) {
            at += skip;
            continue;
        }
        std::size_t k = 0;
        while (k < length && pattern.classes[k][data[at + k]])
            ++k;
        found += k == length ? 1 : 0;
        ++at;
    }
    return found;
}

std::uint64_t NameOccurrences::ScanByFirstBytes(const Pattern& pattern, std::size_t upTo) const
{
    const char* const data = bytes_.data();
    const char* const end = data + bytes_.size();
    std::uint64_t found = 0;
    const char firsts[] = {pattern.lower[0][0], pattern.upper[0][0]};
    for (std::size_t f = 0; f < 2; ++f) {
        if (f == 1 && firsts[1] == firsts[0])
            break;
        for (const char* at = data; at < data + upTo; ++at) {
            at = static_cast<const char*>(std::memchr(at, firsts[f], static_cast<std::size_t>(data + upTo - at)));
            if (!at)
                break;
            found += MatchesAt(pattern, at, end) ? 1 : 0;
        }
    }
    return found;
}

void NameOccurrences::Scan(std::size_t upTo)
{
    for (const Pattern* pattern : {&utf8_, &utf16_}) {
        if (pattern->lower.empty())
            continue;
        count_ += pattern->classes.empty() ? ScanByFirstBytes(*pattern, upTo) : ScanBySkipping(*pattern, upTo);
    }
}

void NameOccurrences::Write(const char* data, std::size_t size)
{
    if (longest_ == 0)
        return;
    bytes_.append(data, size);
    // An occurrence that begins in the last longest_ - 1 bytes may go on in the next piece.
    if (bytes_.size() < longest_)
        return;
    const std::size_t decided = bytes_.size() - (longest_ - 1);
    Scan(decided);
    bytes_.erase(0, decided);
}

std::uint64_t NameOccurrences::Finish()
{
    Scan(bytes_.size());
    bytes_.clear();
    const std::uint64_t count = count_;
    count_ = 0;
    return count;
}
