#pragma once
#include "core/FileSystem.h"
#include "logs/LogSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a collection will do, found by one walk over the log source table before anything is
// copied: each copy with its source and destination, and each thing passed over with the reason
// the run logs and records for it, all in the order the run meets them. Names in the output are
// chosen here (logs/CopyTargets), so the run only copies; what the walk could not read is kept as
// the error, for the run to log where the walk met it.

// One file of a folder row.
struct PlannedFile {
    enum class Step {
        Copy,       // copied to destination
        Unreadable, // its status could not be read: error
    };
    Step step = Step::Copy;
    FileSystem::Entry entry;   // as listed: its path and its time and size then
    std::wstring named;        // where its name puts it
    std::wstring destination;  // named, or a name of its own when another file took that place
    std::optional<FileSystem::Error> error;
};

struct PlannedFolder;

// One subfolder of a folder that enters its subfolders.
struct PlannedSubfolder {
    enum class Step {
        Copy,       // copied as folder
        LinkBackUp, // a link to a folder on the way down: never followed
        Output,     // the output folder itself: never copied into itself
        Unreadable, // its identity could not be read: error
    };
    Step step = Step::Copy;
    std::wstring path;
    std::vector<PlannedFolder> folder; // the copy: one folder when step is Copy
    std::optional<FileSystem::Error> error;
};

// A folder copied into the output: made first (with its parents), then its files, then its
// subfolders.
struct PlannedFolder {
    std::wstring source;
    std::wstring destination;
    std::wstring fileFolder; // where its files go: destination, or its category folder at the top
    std::optional<FileSystem::Error> listingError; // it could not be listed: nothing below is planned
    std::vector<PlannedFile> files;
    std::vector<PlannedSubfolder> subfolders;
};

// A single-file row's copy. Its category folder is made (one level) when missing.
struct PlannedSingleFile {
    std::wstring source;
    std::wstring folder;
    std::wstring named;
    std::wstring destination;
};

// One row of the table, as the run does it.
struct PlannedRow {
    LogSource source;
    bool placeFound = false; // for the collection's record
    std::optional<PlannedFolder> folder;
    std::optional<PlannedSingleFile> singleFile;
    // The walk met an error that ends the collection here: the rows before it are collected.
    std::optional<FileSystem::Error> failure;
};

struct CollectionPlan {
    std::vector<PlannedRow> rows; // table order; none after a row that failed
    std::size_t copies = 0;       // the files the run will try to copy: the progress total
};

// Walks rows (the log source table) for a collection into outputFolder, which exists. Changes
// nothing on the disk.
CollectionPlan PlanCollection(const std::vector<LogSource>& rows, const std::wstring& outputFolder);
