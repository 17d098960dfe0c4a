/*
 * Keeps a JSON document in memory that describes one output folder, and writes it as that folder's
 * manifest. Describe has to come first: it sets the folder and the name forms that the records and
 * Write() rely on, and takes over what an earlier manifest there recorded. The units then add
 * their results. Text() completes the document by listing the folder as it is on disk and moving
 * the masking counts, held apart until then, into the file entries.
 */
#include "app/run/OutputManifest.h"

#include "core/FileSystem.h"
#include "core/Platform.h"
#include "core/ReplacementFile.h"
#include "core/TextConversion.h"
#include "logs/HiddenUserName.h"
#include "masking/DataMasking.h"

#include <nlohmann/json.hpp>

#include <windows.h>

using Json = nlohmann::ordered_json;

namespace {

// Each field is padded with zeros to a fixed width, so the text has 20 characters and times
// compare in order as plain strings.
std::string UtcNow()
{
    SYSTEMTIME now{};
    ::GetSystemTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

const char* KindName(LogSourceKind kind)
{
    switch (kind) {
    case WholeFolder: return "whole folder";
    case LogFilesInFolder: return ".log files";
    case TextFilesInFolder: return ".txt files";
    case SingleFile: return "single file";
    case CrashReportFolder: return "crash reports";
    case FilesByNamePart: return "files by name part";
    case MacroFolder: return "macros";
    }
    return "other";
}

// Every regular file below folder, the manifest itself left out, and every folder; links left out.
void ListFiles(const std::wstring& folder, bool top, std::vector<FileSystem::Entry>& files,
               std::vector<std::wstring>& folders)
{
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
        // top is true for the outermost call only, so a file with the manifest's name in a
        // subfolder is listed like any other. Leaving links out also keeps the recursion from
        // walking out of the folder or round in circles.
        if (entry.isLink() || (top && entry.name == ManifestName))
            continue;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Added before the call that lists its contents, so a parent comes before its
            // subfolders.
            folders.push_back(entry.path);
            ListFiles(entry.path, false, files, folders);
        } else {
            files.push_back(entry);
        }
    }
}

} // namespace

struct OutputManifest::Document {
    Json json;
};

OutputManifest::OutputManifest() : document_(std::make_unique<Document>())
{
    Json& json = document_->json;
    json["format"] = Format;
    // The bits are those of the tool's own build, 4 * 8 = 32 or 8 * 8 = 64; osBits in SetFacts is
    // the system's and can differ.
    json["tool"] = {{"name", "Kelvo Info Collect Tool"}, {"version", "1.0.0.0"}, {"bits", sizeof(void*) * 8}};
}

OutputManifest::~OutputManifest() = default;

void OutputManifest::SetRun(const std::string& face, const std::vector<std::string>& switches)
{
    document_->json["face"] = {{"kind", face}, {"switches", switches}};
}

void OutputManifest::SetFacts(const MachineFacts& machine, const ProductInfo& product)
{
    document_->json["machine"] = {{"os", WideToUtf8(machine.osName)},
                                  {"kernel", WideToUtf8(machine.kernel)},
                                  {"osBits", IsOs64Bit() ? 64 : 32},
                                  {"cpuArchitecture", WideToUtf8(ArchitectureName(machine.architecture))},
                                  {"processors", machine.processorCount}};
    document_->json["product"] = {{"name", WideToUtf8(product.productName)},
                                  {"version", WideToUtf8(product.version)},
                                  {"platform", WideToUtf8(product.platform)}};
}

void OutputManifest::Describe(const std::wstring& folder, const NameForms& userName)
{
    // Taken before the early return, so new name forms apply even when the folder stays the same.
    // In that case the records made so far are kept.
    userName_ = userName;
    if (folder == folder_)
        return;
    folder_ = folder;
    // What this run recorded of another folder does not describe this one; what a manifest
    // already there recorded (an earlier run's) does, this run's facts on top.
    Json& json = document_->json;
    for (const char* ofTheFolder :
         {"units", "collection", "writtenFiles", "files", "folders", "leakCheck", "maskedPlaces"})
        json.erase(ofTheFolder);
    try {
        const std::wstring path = folder + L"\\" + ManifestName;
        if (!FileSystem::IsRegularFile(path))
            return;
        Json earlier = Json::parse(FileSystem::ReadWholeFile(path));
        // A missing format reads as 0 and does not match, so such a manifest is passed over.
        // Malformed JSON or a format of the wrong type throws and ends in the handler below.
        if (!earlier.is_object() || earlier.value("format", 0) != Format)
            return;
        // The folders are not taken over, because Text() lists them anew. The files are needed for
        // their masking counts, which Text() reads before it replaces the list.
        for (const char* kept : {"units", "collection", "writtenFiles", "files", "leakCheck"}) {
            if (earlier.contains(kept))
                json[kept] = earlier[kept];
        }
    } catch (const std::exception&) {
        // An unreadable manifest is written afresh.
    }
}

void OutputManifest::BeginUnit(const std::string& name)
{
    // The first push_back turns the null that indexing creates into an array. The entry has no end
    // and no result until EndUnit adds them.
    document_->json["units"].push_back({{"unit", name}, {"start", UtcNow()}});
}

void OutputManifest::EndUnit(int result)
{
    Json& units = document_->json["units"];
    // Also true for the null that indexing gives when no unit was begun.
    if (units.empty())
        return;
    // Closes the unit begun last, so one unit has to end before the next begins.
    units.back()["end"] = UtcNow();
    units.back()["result"] = result;
}

std::string OutputManifest::RelativeName(const std::wstring& path) const
{
    return RelativeOutputName(folder_, path, userName_);
}

void OutputManifest::RecordCollection(const CollectedFiles& collected, const std::vector<WrittenFile>& written)
{
    Json& json = document_->json;
    Json rows = Json::array();
    for (const CollectedFiles::Row& row : collected.Rows()) {
        Json record = {{"place", HideUserName(row.source.path, userName_)},
                       {"kind", KindName(row.source.kind)},
                       {"category", WideToUtf8(row.source.category)},
                       {"placeFound", row.placeFound},
                       {"copied", row.copied},
                       {"bytesCopied", row.bytesCopied}};
        Json skipped = Json::array();
        for (const auto& [path, why] : row.skipped)
            skipped.push_back({{"path", HideUserName(path, userName_)}, {"reason", why}});
        Json failed = Json::array();
        for (const auto& [path, error] : row.failed)
            failed.push_back({{"path", HideUserName(path, userName_)}, {"error", HideUserName(error, userName_)}});
        Json renamed = Json::array();
        for (const auto& [source, copy] : row.renamed)
            renamed.push_back({{"path", HideUserName(source, userName_)}, {"copiedAs", RelativeName(copy)}});
        // With 5 copied, 2 skipped and 1 failed, found is 8; renamed files are not added to the
        // sum.
        record["found"] = row.copied + row.skipped.size() + row.failed.size();
        record["skipped"] = skipped;
        record["failed"] = failed;
        record["renamed"] = renamed;
        // Without a clean-up the field is absent, which differs from a clean-up that deleted 0
        // files.
        if (row.cleared)
            record["cleared"] = {{"deleted", row.deleted},
                                 {"keptNotCollected", row.keptNotCollected},
                                 {"failedToDelete", row.failedToDelete}};
        rows.push_back(record);
    }
    json["collection"] = {{"rows", rows}};
    Json files = Json::array();
    for (const WrittenFile& file : written) {
        Json record = {{"file", WideToUtf8(file.name)}, {"written", file.code == Success}};
        if (file.code != Success) {
            record["failure"] = WideToUtf8(file.failure);
            record["code"] = static_cast<int>(file.code);
        }
        files.push_back(record);
    }
    json["writtenFiles"] = files;
    // A new collection: the files are new, nothing of them masked or checked yet.
    json.erase("files");
    // ran is false here, so a reader can tell a folder not yet checked from one where the check
    // found nothing.
    json["leakCheck"] = {{"ran", false}, {"files", Json::array()}};
}

void OutputManifest::RecordMaskedFile(const std::wstring& path, const MaskCounts& counts)
{
    Json places = Json::object();
    // Only steps that masked something are named; a file without any hit gets an empty object.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] != 0)
            places[std::string(MaskStepName(i))] = counts[i];
    }
    // Kept under a temporary key until Text() builds the file list. Recording the same file again
    // replaces its earlier counts.
    document_->json["maskedPlaces"][RelativeName(path)] = places;
}

void OutputManifest::RecordLeakCheck(const LeakCheckResult& result)
{
    Json files = Json::array();
    for (const LeakFinding& finding : result.findings) {
        // A finding with 2 occurrences in the content and 1 in the name has a count of 3.
        files.push_back({{"path", RelativeName(finding.path)},
                         {"folder", finding.folder},
                         {"count", finding.inContent + finding.inName},
                         {"inContent", finding.inContent},
                         {"inName", finding.inName}});
    }
    document_->json["leakCheck"] = {{"ran", true},
                                    {"checked", result.checked},
                                    {"shortestCheckedName", ShortestCheckedName},
                                    {"total", result.total},
                                    {"filesRead", result.filesRead},
                                    {"files", files}};
}

// Changes the document as well as returning its text. The leak check calls it before Write() does,
// so it has to work repeatedly: the first call moves the counts into the file entries and erases
// the temporary key, and the next call picks them up from those entries.
std::string OutputManifest::Text()
{
    Json& json = document_->json;
    // The masking counts recorded so far, by file; a file masked earlier keeps its counts.
    Json masked = json.contains("maskedPlaces") ? json["maskedPlaces"] : Json::object();
    if (json.contains("files")) {
        for (const Json& file : json["files"]) {
            // Counts recorded since the last call win over those in the old list. A file masked
            // again without a hit therefore shows an empty object, not its former counts.
            if (file.contains("maskedPlaces") && !masked.contains(file["path"].get<std::string>()))
                masked[file["path"].get<std::string>()] = file["maskedPlaces"];
        }
    }
    json.erase("maskedPlaces");

    std::vector<FileSystem::Entry> entries;
    std::vector<std::wstring> folders;
    ListFiles(folder_, true, entries, folders);
    Json files = Json::array();
    // The list is built from the disk alone: a file that is gone loses its entry and its counts,
    // and a new one appears without counts.
    for (const FileSystem::Entry& entry : entries) {
        const std::string name = RelativeName(entry.path);
        Json file = {{"path", name}, {"size", entry.size}, {"masking", DataMasking::IsMaskedFileType(entry.path)}};
        // The lookup works because RecordMaskedFile made its keys with RelativeName too.
        if (masked.contains(name))
            file["maskedPlaces"] = masked[name];
        files.push_back(file);
    }
    json["files"] = files;
    Json folderNames = Json::array();
    for (const std::wstring& folder : folders)
        folderNames.push_back(RelativeName(folder));
    json["folders"] = folderNames;
    // Gives the manifest a leakCheck field even when no unit has recorded one.
    if (!json.contains("leakCheck"))
        json["leakCheck"] = {{"ran", false}, {"files", Json::array()}};
    // dump throws on a string that is not valid UTF-8, so wide text has to be converted before it
    // enters the document.
    return json.dump(2) + "\n";
}

// The listing is made during this call, so a unit calls it after its last change to the folder's
// files.
void OutputManifest::Write()
{
    // Not flushed: the files it describes are not either, and the flush would wait for all of
    // them to reach the disk. The replacement still shows readers a whole manifest, old or new.
    FileSystem::ReplaceWholeFile(folder_ + L"\\" + ManifestName, Text(), FileSystem::Flushed::No);
}
