/*
 * Packs a folder tree into a zip in two passes: the tree is first listed into a plan, then the
 * plan's entries are written in order. Each piece of archive the zip writer puts out goes through
 * one sink, which writes it to the file, hashes it and counts it, so the returned size and digest
 * describe the same bytes.
 */
#include "archive/FolderZip.h"

#include "archive/Sha256.h"
#include "archive/ZipWriter.h"
#include "core/FileSystem.h"
#include "core/ReplacementFile.h"

#include <cstdint>
#include <vector>

namespace {

// One entry of the archive as the listing found it.
struct PlannedEntry {
    std::wstring path;
    std::wstring name; // relative to the packed folder, '/' separated
    std::uint64_t lastWriteTime;
    bool folder;
};

// Each folder before what it holds, in listing order; links left out, and whatever is neither a
// file nor a folder (a device).
void PlanFolder(const std::wstring& folder, const std::wstring& prefix, std::vector<PlannedEntry>& plan,
                ProgressTally& tally)
{
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        if (entry.isLink())
            continue;
        const std::wstring name = prefix + entry.name;
        const FileSystem::Type type = FileSystem::StatusOf(entry);
        if (type == FileSystem::Type::Directory) {
            // Folder "a" holding "b.txt" gives "a" here, then "a/b.txt" from the call below with
            // prefix "a/".
            plan.push_back({entry.path, name, entry.lastWriteTime, true});
            PlanFolder(entry.path, name + L"/", plan, tally);
        } else if (type == FileSystem::Type::Regular) {
            plan.push_back({entry.path, name, entry.lastWriteTime, false});
            // Only files are counted, to match the Done() calls in PackFolder, which folders skip.
            tally.Add();
        }
    }
}

} // namespace

PackedArchive PackFolder(const std::wstring& folder, const std::wstring& archive, const ProgressReport& progress)
{
    ProgressTally tally(progress);
    std::vector<PlannedEntry> plan;
    PlanFolder(folder, L"", plan, tally);
    tally.EndCounting();

    FileSystem::ReplacementFile file(archive);
    Sha256 hash;
    PackedArchive packed;
    // The sink holds references to file, hash and packed, so all three are declared before the
    // writer.
    ZipWriter zip([&](const void* data, std::size_t size) {
        file.write(data, size);
        hash.Update(data, size);
        packed.size += size;
    });
    for (const PlannedEntry& entry : plan) {
        if (entry.folder) {
            zip.AddFolder(entry.name, entry.lastWriteTime);
            continue;
        }
        const UniqueFile source = FileSystem::OpenForReading(entry.path);
        zip.AddFile(entry.name, entry.lastWriteTime, FileSystem::SizeOf(source, entry.path),
                    [&](void* buffer, std::size_t size) { return FileSystem::ReadSome(source, buffer, size, entry.path); });
        tally.Done();
    }
    zip.Finish();
    // Commit comes after zip.Finish(), so that whatever the writer sends last is in the file
    // before it takes its place.
    file.commit();
    tally.Finish();
    packed.sha256 = Sha256::Hex(hash.Finish());
    return packed;
}
