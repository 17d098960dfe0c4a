#include "logs/PreviousOutput.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "logs/OutputLayout.h"
#include "logs/PathHelpers.h"

#include <windows.h>

#include <set>

namespace {

struct CaseInsensitiveLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const
    {
        return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                      TRUE) == CSTR_LESS_THAN;
    }
};
using NameSet = std::set<std::wstring, CaseInsensitiveLess>;

struct OutputNames {
    NameSet folders;
    NameSet files;
};

// Names of the files directly in a row's folder (a missing folder has none).
void AddFileNames(const std::wstring& folder, NameSet& names)
{
    if (!FileSystem::IsDirectory(folder))
        return;
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        if (StatusOfEntry(entry) == FileSystem::Type::Regular)
            names.insert(entry.name);
    }
}

// The top-level names a collection with these rows writes.
OutputNames NamesWritten(const std::vector<LogSource>& rows)
{
    OutputNames names;
    names.files = {PreferencesExportName, AdvancedExportName, ProductReportName, ManifestName};
    for (const LogSource& row : rows) {
        switch (row.kind) {
        case WholeFolder:
            names.folders.insert(LastPathComponent(WholeFolderDestination(L"", row)));
            break;
        case SingleFile:
            if (row.category.empty())
                names.files.insert(LastPathComponent(row.path));
            else
                names.folders.insert(row.category);
            break;
        default:
            if (!row.category.empty()) {
                names.folders.insert(row.category);
            } else {
                // Files go to the top of the output under their own names.
                const NamePartPath split = row.kind == FilesByNamePart ? SplitNamePart(row.path) : NamePartPath{row.path, L""};
                AddFileNames(split.folder, names.files);
            }
            if (row.kind == MacroFolder && FileSystem::IsDirectory(row.path)) {
                // A subfolder of the macros gets a folder of its own name at the top.
                for (const FileSystem::Entry& entry : FileSystem::ListFolder(row.path)) {
                    if (StatusOfEntry(entry) == FileSystem::Type::Directory)
                        names.folders.insert(entry.name);
                }
            }
            break;
        }
    }
    return names;
}

bool IsToolLog(const FileSystem::Entry& entry)
{
    return entry.name.find(L"toollog") != std::wstring::npos;
}

bool WrittenByTheTool(const FileSystem::Entry& entry, const OutputNames& names)
{
    if (entry.isLink())
        return false; // the tool makes no links
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return names.folders.count(entry.name) != 0;
    return IsToolLog(entry) || names.files.count(entry.name) != 0;
}

} // namespace

std::wstring FirstForeignEntry(const std::wstring& folder, const std::vector<LogSource>& rows)
{
    if (!FileSystem::IsDirectory(folder))
        return std::wstring();
    const OutputNames names = NamesWritten(rows);
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        if (!WrittenByTheTool(entry, names))
            return entry.path;
    }
    return std::wstring();
}

void RemovePreviousOutput(const std::wstring& folder, const std::vector<LogSource>& rows)
{
    if (!FileSystem::IsDirectory(folder))
        return;
    const OutputNames names = NamesWritten(rows);
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        if (WrittenByTheTool(entry, names))
            FileSystem::RemoveTree(entry.path);
    }
}
