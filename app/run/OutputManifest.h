#pragma once
#include "app/CollectionSteps.h"
#include "core/MachineInfo.h"
#include "logs/CollectedFiles.h"
#include "logs/OutputLayout.h" // ManifestName
#include "logs/PreviousOutput.h" // ListedOutput
#include "masking/LeakCheck.h"
#include "masking/rules/TextMasker.h"
#include "product/ProductInfo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>


// manifest.json: what an output folder holds and how it came to be, for whoever opens the folder
// (docs/manifest.md lists its fields). It carries no personal data: the user's name in a path
// is "***", masked values and the machine's name are never recorded.
//
// Each unit of work that changes the folder adds what it did and writes the manifest again, the
// folder's files listed as they are then. A folder that already has a manifest (an earlier run's)
// keeps what that one recorded, unless this run collects into it afresh.
class OutputManifest {
public:
    static constexpr int Format = 1; // its "format": what ReadListing understands
    OutputManifest();
    ~OutputManifest();
    OutputManifest(const OutputManifest&) = delete;
    OutputManifest& operator=(const OutputManifest&) = delete;

    // What the run is: the face that started it and its switches (none for the dialog).
    void SetRun(const std::string& face, const std::vector<std::string>& switches);
    void SetFacts(const MachineFacts& machine, const ProductInfo& product);

    // The folder that the next records and the next Write() describe.
    // userName: the forms of the user's name that paths hide, in any case.
    void Describe(const std::wstring& folder, const NameForms& userName);
    const std::wstring& Folder() const { return folder_; }

    void BeginUnit(const std::string& name);
    void EndUnit(int result);

    // A fresh collection: its rows (the clean-up's too) and the files the tool wrote itself. What
    // an earlier masking or leak check recorded no longer applies.
    void RecordCollection(const CollectedFiles& collected, const std::vector<WrittenFile>& written);
    void RecordMaskedFile(const std::wstring& path, const MaskCounts& counts);
    void RecordLeakCheck(const LeakCheckResult& result);

    // Writes manifest.json through a replacement file: the old one stays when that fails (throws
    // FileSystem::Error).
    void Write();
    // The text Write() writes.
    std::string Text();

    // What the manifest in folder lists (its files and folders, as it names them); none when there
    // is no manifest there or it cannot be read.
    static std::optional<ListedOutput> ReadListing(const std::wstring& folder);

    // A path relative to the folder, with '/' and the user's name hidden.
    std::string RelativeName(const std::wstring& path) const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
    std::wstring folder_;
    NameForms userName_;
};
