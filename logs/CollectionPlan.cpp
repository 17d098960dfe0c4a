#include "logs/CollectionPlan.h"

#include "logs/CopyTargets.h"
#include "logs/OutputLayout.h"
#include "logs/PathHelpers.h"

#include <set>

namespace {

bool EntersSubfolders(LogSourceKind kind)
{
    return kind != LogFilesInFolder && kind != TextFilesInFolder && kind != CrashReportFolder &&
           kind != FilesByNamePart;
}

// Removes a folder from the walk's ancestors however its planning ends.
class AncestorMark {
public:
    AncestorMark(std::set<FileSystem::FileId>& ancestors, const FileSystem::FileId& id)
        : ancestors_(ancestors), id_(id)
    {
        ancestors_.insert(id_);
    }
    ~AncestorMark() { ancestors_.erase(id_); }
    AncestorMark(const AncestorMark&) = delete;
    AncestorMark& operator=(const AncestorMark&) = delete;

private:
    std::set<FileSystem::FileId>& ancestors_;
    FileSystem::FileId id_;
};

class Planner {
public:
    explicit Planner(const std::wstring& outputFolder) : output_(outputFolder), targets_(outputFolder)
    {
        outputId_ = FileSystem::IdentityOf(outputFolder);
    }

    // One row; throws FileSystem::Error when the walk cannot go on with it.
    void PlanRow(PlannedRow& planned, std::size_t rowNumber);

    std::size_t copies = 0;

private:
    // source exists (sourceId); the folder's files and, by its kind, its subfolders.
    PlannedFolder PlanFolder(const std::wstring& source, const FileSystem::FileId& sourceId,
                             const std::wstring& destination, const LogSource& row, const std::wstring& namePart,
                             bool nested);
    void PlanTopFolder(PlannedRow& planned, const std::wstring& source, const std::wstring& destination,
                       const std::wstring& namePart);

    const std::wstring& output_;
    FileSystem::FileId outputId_;
    // Rows share category folders: a file whose place another row took gets a name of its own.
    CopyTargets targets_;
    std::size_t rowNumber_ = 0;
    // Folders on the way down from the row's folder: a link leading back up to one of them is not
    // followed, so a link cycle cannot make the walk run forever.
    std::set<FileSystem::FileId> ancestors_;
};

void Planner::PlanRow(PlannedRow& planned, std::size_t rowNumber)
{
    const LogSource& row = planned.source;
    rowNumber_ = rowNumber;
    try {
        planned.placeFound = FileSystem::Exists(row.kind == FilesByNamePart ? SplitNamePart(row.path).folder : row.path);
    } catch (const FileSystem::Error&) {
        // Only the record's note: the row's own steps below meet the error.
    }
    // The output folder is never copied into itself.
    if ((row.kind == WholeFolder || row.kind == LogFilesInFolder) && FileSystem::IsSameObject(row.path, output_))
        return;

    switch (row.kind) {
    case WholeFolder:
        if (FileSystem::Exists(row.path) && !IsCollectedInPlace(output_, row))
            PlanTopFolder(planned, row.path, WholeFolderDestination(output_, row), L"");
        break;
    case SingleFile: {
        if (!FileSystem::Exists(row.path))
            break;
        const std::wstring named = SingleFileDestination(output_, row);
        if (IsCollectedInPlace(output_, row)) {
            // The file is its own copy: nothing else may take its place.
            targets_.Take(named, rowNumber_);
            break;
        }
        planned.singleFile = PlannedSingleFile{row.path, SingleFileFolder(output_, row), named,
                                               targets_.Take(named, rowNumber_)};
        ++copies;
        break;
    }
    case FilesByNamePart: {
        const NamePartPath split = SplitNamePart(row.path);
        PlanTopFolder(planned, split.folder, output_, split.namePart);
        break;
    }
    default: // the kinds that take some files of a folder
        PlanTopFolder(planned, row.path, output_, L"");
        break;
    }
}

void Planner::PlanTopFolder(PlannedRow& planned, const std::wstring& source, const std::wstring& destination,
                            const std::wstring& namePart)
{
    if (!FileSystem::Exists(source))
        return;
    planned.folder = PlanFolder(source, FileSystem::IdentityOf(source), destination, planned.source, namePart, false);
}

PlannedFolder Planner::PlanFolder(const std::wstring& source, const FileSystem::FileId& sourceId,
                                  const std::wstring& destination, const LogSource& row, const std::wstring& namePart,
                                  bool nested)
{
    PlannedFolder folder;
    folder.source = source;
    folder.destination = destination;
    folder.fileFolder = (!nested && row.kind != WholeFolder && !row.category.empty())
                            ? destination + L"\\" + row.category
                            : destination;
    std::vector<FileSystem::Entry> entries;
    try {
        entries = FileSystem::ListFolder(source);
    } catch (const FileSystem::Error& error) {
        folder.listingError = error;
        return folder;
    }

    // The output may coincide with the source (an output folder chosen among the log places):
    // copying a file onto itself would only fail. A folder still to be made is not the source.
    std::optional<bool> fileFolderIsSource;
    std::optional<FileSystem::Error> fileFolderError;
    const auto filesGoToSource = [&]() {
        if (!fileFolderIsSource && !fileFolderError) {
            try {
                fileFolderIsSource =
                    FileSystem::Exists(folder.fileFolder) && FileSystem::IdentityOf(folder.fileFolder) == sourceId;
            } catch (const FileSystem::Error& error) {
                fileFolderError = error;
            }
        }
        return fileFolderIsSource.value_or(false);
    };

    std::vector<const FileSystem::Entry*> subfolders;
    for (const FileSystem::Entry& entry : entries) {
        PlannedFile file;
        file.entry = entry;
        try {
            const FileSystem::Type type = StatusOfEntry(entry);
            if (type == FileSystem::Type::Directory)
                subfolders.push_back(&entry);
            if (type != FileSystem::Type::Regular || !CollectionTakes(row.kind, entry.path, namePart))
                continue;
        } catch (const FileSystem::Error& error) {
            file.step = PlannedFile::Step::Unreadable;
            file.error = error;
            folder.files.push_back(std::move(file));
            continue;
        }
        if (filesGoToSource())
            continue;
        if (fileFolderError) {
            file.step = PlannedFile::Step::Unreadable;
            file.error = fileFolderError;
            folder.files.push_back(std::move(file));
            continue;
        }
        file.named = folder.fileFolder + L"\\" + LastPathComponent(entry.path);
        file.destination = targets_.Take(file.named, rowNumber_);
        folder.files.push_back(std::move(file));
        ++copies;
    }
    if (!EntersSubfolders(row.kind))
        return folder;

    const AncestorMark mark(ancestors_, sourceId);
    for (const FileSystem::Entry* entry : subfolders) {
        PlannedSubfolder subfolder;
        subfolder.path = entry->path;
        try {
            const FileSystem::FileId id = FileSystem::IdentityOf(entry->path);
            if (ancestors_.count(id) != 0) {
                subfolder.step = PlannedSubfolder::Step::LinkBackUp;
            } else if (id == outputId_) {
                subfolder.step = PlannedSubfolder::Step::Output;
            } else {
                subfolder.folder.push_back(PlanFolder(entry->path, id,
                                                      destination + L"\\" + LastPathComponent(entry->path), row,
                                                      L"", true));
            }
        } catch (const FileSystem::Error& error) {
            subfolder.step = PlannedSubfolder::Step::Unreadable;
            subfolder.error = error;
        }
        folder.subfolders.push_back(std::move(subfolder));
    }
    return folder;
}

} // namespace

CollectionPlan PlanCollection(const std::vector<LogSource>& rows, const std::wstring& outputFolder)
{
    CollectionPlan plan;
    Planner planner(outputFolder);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        plan.rows.emplace_back();
        plan.rows.back().source = rows[index];
        try {
            planner.PlanRow(plan.rows.back(), index + 1);
        } catch (const FileSystem::Error& error) {
            plan.rows.back().failure = error;
            break;
        }
    }
    plan.copies = planner.copies;
    return plan;
}
