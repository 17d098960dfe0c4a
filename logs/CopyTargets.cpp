/*
 * Gives each file of one collection a destination that no earlier file of it was given. Paths are
 * compared in their ComparablePath form and without regard to case, and the set only grows. Take
 * enters its choice before returning, so the order of calls decides which file keeps the plain
 * name.
 */
#include "logs/CopyTargets.h"

#include "core/PathText.h"
#include "logs/OutputLayout.h"
#include "logs/PathHelpers.h"

CopyTargets::CopyTargets(const std::wstring& outputFolder)
{
    for (const wchar_t* name : {PreferencesExportName, AdvancedExportName, ProductReportName, ManifestName})
        taken_.insert(ComparablePath(outputFolder + L"\\" + name));
}

bool CopyTargets::Taken(const std::wstring& path) const
{
    return taken_.count(ComparablePath(path)) != 0;
}

std::wstring CopyTargets::Take(const std::wstring& target, std::size_t row)
{
    std::wstring chosen = target;
    if (Taken(target)) {
        const std::wstring name = LastPathComponent(target);
        const std::wstring folder = target.substr(0, target.size() - name.size());
        // The extension stays last, so the copy still opens as what it is. A name whose only dot
        // is its first character has no extension.
        const std::size_t dot = name.find_last_of(L'.');
        // For row 10, "a.log" splits into "a" and ".log" and becomes "a (row 10).log"; ".cfg" is
        // all stem and becomes ".cfg (row 10)".
        const std::size_t stemLength = (dot == std::wstring::npos || dot == 0) ? name.size() : dot;
        const std::wstring stem = name.substr(0, stemLength);
        const std::wstring extension = name.substr(stemLength);
        const std::wstring mark = L" (row " + std::to_wstring(row);
        chosen = folder + stem + mark + L")" + extension;
        for (std::size_t count = 2; Taken(chosen); ++count)
            chosen = folder + stem + mark + L", " + std::to_wstring(count) + L")" + extension;
    }
    taken_.insert(ComparablePath(chosen));
    return chosen;
}
