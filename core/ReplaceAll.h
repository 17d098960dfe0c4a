#pragma once
// Portable (no Windows headers): the masking rules use it in the native build too.
#include <string>
#include <string_view>

namespace replace_all_detail {
// Keeps find and replacement out of template deduction, so literals and strings both fit.
template <typename T>
struct NonDeduced {
    using Type = T;
};
} // namespace replace_all_detail

// Every occurrence of find, searched left to right without overlap, replaced by replacement.
// Text inside an inserted replacement is never searched again. An empty find or an empty
// replacement leaves the text as it is. Serves UTF-8 (char) and UTF-16 (wchar_t, char16_t) text.
template <typename CharT>
std::basic_string<CharT> ReplaceAll(
    const std::basic_string<CharT>& text,
    typename replace_all_detail::NonDeduced<std::basic_string_view<CharT>>::Type find,
    typename replace_all_detail::NonDeduced<std::basic_string_view<CharT>>::Type replacement)
{
    if (find.empty() || replacement.empty())
        return text;
    const std::basic_string_view<CharT> source(text);
    std::basic_string<CharT> result;
    std::size_t from = 0;
    for (std::size_t found = source.find(find); found != source.npos; found = source.find(find, from)) {
        result.append(source.substr(from, found - from)).append(replacement);
        from = found + find.size();
    }
    if (from == 0)
        return text;
    result.append(source.substr(from));
    return result;
}

// The same with what is found decided by matchLength(text, at): the number of characters that
// match at that place (the longest wanted there), 0 when none does. The search goes on after
// each replacement.
template <typename CharT, typename MatchLength>
std::basic_string<CharT> ReplaceMatches(const std::basic_string<CharT>& text, MatchLength matchLength,
                                        const std::basic_string<CharT>& replacement)
{
    std::basic_string<CharT> out;
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t matched = matchLength(text, at);
        if (matched == 0) {
            ++at;
            continue;
        }
        out.append(text, from, at - from);
        out += replacement;
        at += matched;
        from = at;
    }
    out.append(text, from, std::basic_string<CharT>::npos);
    return out;
}
