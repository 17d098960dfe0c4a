#pragma once
#include "core/ReplaceAll.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A name that the user-name step replaces in any case: per character its lower- and its
// upper-case form in code units (the same for a character without case). The caller folds the
// cases as the system does; Exact gives a name that matches only as it is written.
template <typename CharT>
struct CaselessName {
    std::vector<std::basic_string<CharT>> lower;
    std::vector<std::basic_string<CharT>> upper;

    static CaselessName Exact(std::basic_string_view<CharT> name)
    {
        CaselessName exact;
        for (const CharT unit : name) {
            exact.lower.emplace_back(1, unit);
            exact.upper.emplace_back(1, unit);
        }
        return exact;
    }

    // Code units of the longest text it matches.
    std::size_t Longest() const
    {
        std::size_t units = 0;
        for (std::size_t i = 0; i < lower.size(); ++i)
            units += std::max(lower[i].size(), upper[i].size());
        return units;
    }

    // The code units it matches at the start of text; 0 when it does not match there.
    std::size_t MatchAt(const CharT* text, std::size_t available) const
    {
        std::size_t used = 0;
        for (std::size_t i = 0; i < lower.size(); ++i) {
            bool matched = false;
            for (const std::basic_string<CharT>* form : {&lower[i], &upper[i]}) {
                if (available - used >= form->size() && std::equal(form->begin(), form->end(), text + used)) {
                    used += form->size();
                    matched = true;
                    break;
                }
            }
            if (!matched)
                return 0;
        }
        return used;
    }
};

// Every occurrence of the names, in any of their cases, replaced: the plain statement of the
// user-name step. At one place the longest match is taken; the search resumes after it, so text
// inside a replacement is never searched again.
template <typename CharT>
std::basic_string<CharT> ReplaceNames(const std::basic_string<CharT>& text, const std::vector<CaselessName<CharT>>& names,
                                      const std::basic_string<CharT>& replacement)
{
    const auto longestAt = [&names](const std::basic_string<CharT>& whole, std::size_t at) {
        std::size_t matched = 0;
        for (const CaselessName<CharT>& name : names)
            matched = std::max(matched, name.lower.empty() ? 0 : name.MatchAt(whole.data() + at, whole.size() - at));
        return matched;
    };
    return ReplaceMatches(text, longestAt, replacement);
}
