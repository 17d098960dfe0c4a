#pragma once
#include "core/ErrorCode.h"
#include "core/NameForms.h"
#include "core/Progress.h"
#include "masking/HelperStepHook.h"
#include "masking/LeakCheck.h"
#include "masking/rules/TextMasker.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

class MaskingRun;
struct MaskedTextFile;

// Masking of one user's personal data: in single files and in every text file of a folder tree,
// each file replaced in place only once its masked copy is complete. Built from the user's name
// forms (each replaced in any case); the tool takes them from the run's profile. Tests may add a
// hook that the run's helper threads call before each step (masking/HelperStepHook.h).
class DataMasking {
public:
    explicit DataMasking(NameForms userName, HelperStepHook helperStepHook = {})
        : userName_(std::move(userName)), helperStepHook_(std::move(helperStepHook))
    {
    }

    // masking/MaskFolder.cpp
    // A text file of the folder has been masked: how many places each step masked in it, and what
    // was written into it for the leak check (empty when the file was left as it was).
    using FileMasked = std::function<void(const std::wstring& path, const MaskCounts& counts,
                                          const std::optional<WrittenContent>& written)>;
    // With progress, the text files are counted first and each masked one is reported as done of
    // the total (on the calling thread); so is each file to fileMasked.
    ErrorCode MaskFolder(const std::wstring& folder, const ProgressReport& progress = ProgressReport(),
                         const FileMasked& fileMasked = FileMasked());
    static bool IsMaskedFileType(const std::wstring& path);

    // masking/MaskFile.cpp
    ErrorCode MaskFile(const std::wstring& source, const std::wstring& target);

private:
    // One run's maskers and buffers serve every file of the folder tree.
    ErrorCode MaskFolder(const std::wstring& folder, MaskingRun& run, ProgressTally& tally, const FileMasked& fileMasked);
    // The first pass of a run whose progress is shown: the files the walk would mask.
    static void CountMaskedFiles(const std::wstring& folder, ProgressTally& tally);
    ErrorCode MaskFile(const std::wstring& source, const std::wstring& target, MaskingRun& run);
    ErrorCode ReadTextFile(const std::wstring& path, MaskedTextFile& file, MaskingRun& run, bool toReplace);

    NameForms userName_;
    HelperStepHook helperStepHook_;
};
