/*
 * Joins the output folder with a row's category or last path component to get the row's
 * destination, and turns a full path into its manifest name. The in-place check builds its
 * destinations with the same functions, so the two cannot disagree.
 */
#include "logs/OutputLayout.h"

#include "core/FileSystem.h"
#include "logs/HiddenUserName.h"
#include "logs/PathHelpers.h"

std::wstring WholeFolderDestination(const std::wstring& outputFolder, const LogSource& row)
{
    // The category takes the place of the source folder's own name: with output D:\out, C:\x\Cache
    // goes to D:\out\Cache, or to D:\out\Logs if its category is Logs.
    return outputFolder + L"\\" + (row.category.empty() ? LastPathComponent(row.path) : row.category);
}

std::wstring SingleFileFolder(const std::wstring& outputFolder, const LogSource& row)
{
    return row.category.empty() ? outputFolder : outputFolder + L"\\" + row.category;
}

std::wstring SingleFileDestination(const std::wstring& outputFolder, const LogSource& row)
{
    return SingleFileFolder(outputFolder, row) + L"/" + LastPathComponent(row.path);
}

bool IsCollectedInPlace(const std::wstring& outputFolder, const LogSource& row)
{
    switch (row.kind) {
    case WholeFolder: return FileSystem::IsSameObject(row.path, WholeFolderDestination(outputFolder, row));
    case SingleFile: return FileSystem::IsSameObject(row.path, SingleFileDestination(outputFolder, row));
    default: return false;
    }
}

std::string RelativeOutputName(const std::wstring& outputFolder, const std::wstring& path,
                               const NameForms& userName)
{
    std::wstring relative = path;
    const std::wstring prefix = outputFolder + L"\\";
    // The separator in the prefix keeps D:\out2\a from passing as a path below D:\out.
    if (relative.compare(0, prefix.size(), prefix) == 0)
        relative.erase(0, prefix.size());
    for (wchar_t& c : relative)
        c = c == L'\\' ? L'/' : c;
    return HideUserName(relative, userName);
}
