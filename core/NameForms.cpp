/*
 * Keeps the distinct, non-empty forms of a user's name and replaces them in text. The constructor
 * and ReplaceNameForms both compare through InCase's upper-case fold, so forms merged when stored
 * also match the same text later. Places are found in a folded copy while ReplaceMatches cuts from
 * the original, so text around a match keeps its case.
 */
#include "core/NameForms.h"

#include "core/ReplaceAll.h"

#include <windows.h>

namespace {

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && InCase(a, true) == InCase(b, true);
}

} // namespace

NameForms::NameForms(std::wstring accountName, std::wstring profileFolderName)
{
    // The account name is tried first, which is what lets Account() return the front.
    for (std::wstring* form : {&accountName, &profileFolderName}) {
        if (form->empty())
            continue;
        bool known = false;
        for (const std::wstring& earlier : forms_)
            known = known || SameIgnoringCase(earlier, *form);
        if (!known)
            forms_.push_back(std::move(*form));
    }
}

const std::wstring& NameForms::Account() const
{
    // Static, so the returned reference outlives the call.
    static const std::wstring none;
    return forms_.empty() ? none : forms_.front();
}

std::size_t NameForms::ShortestLength() const
{
    // Zero also means "none seen yet", which works because no stored form is empty.
    std::size_t shortest = 0;
    for (const std::wstring& form : forms_)
        shortest = shortest == 0 ? form.size() : std::min(shortest, form.size());
    return shortest;
}

std::wstring InCase(const std::wstring& text, bool upper)
{
    std::wstring folded = text;
    if (!folded.empty()) {
        if (upper)
            ::CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
        else
            ::CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    }
    return folded;
}

std::wstring ReplaceNameForms(const std::wstring& text, const NameForms& names, const std::wstring& replacement)
{
    if (names.empty() || replacement.empty())
        return text;
    // Compared in one case: the upper-case fold keeps every code unit where it was.
    const std::wstring folded = InCase(text, true);
    std::vector<std::wstring> forms;
    for (const std::wstring& form : names.Forms())
        forms.push_back(InCase(form, true));
    // The text argument is ignored because folded has the same positions. With forms ANN and
    // ANN.LAB, "ann.lab" gives 7 at 0, not 3.
    const auto longestAt = [&](const std::wstring&, std::size_t at) {
        std::size_t matched = 0;
        for (const std::wstring& form : forms)
            if (form.size() > matched && folded.compare(at, form.size(), form) == 0)
                matched = form.size();
        return matched;
    };
    return ReplaceMatches(text, longestAt, replacement);
}
