#pragma once
#include "core/FileSystem.h"
#include "core/PathText.h" // LastPathComponent
#include "logs/LogSource.h"

#include <string>
#include <string_view>

// Path rules shared by the collection and the clean-up.

// True when the file name's extension (LowerCaseExtension) equals extension, which is given in
// lower case: "A.LOG" has ".log", "a.log.1" and "a.logs" do not.
bool HasExtension(const std::wstring& path, const std::string& extension);

// True when the collection copies a file of a row of this kind (namePart: of a name-part row).
bool CollectionTakes(LogSourceKind kind, const std::wstring& path, const std::wstring& namePart);

// Names compared as the file system compares them: ordinal, case ignored (the system's own
// upper-case table, whatever the user's locale).
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b);
struct IgnoringCaseLess {
    bool operator()(std::wstring_view a, std::wstring_view b) const;
    using is_transparent = void;
};

// One spelling of a path for comparing paths as Windows does, with EqualIgnoringCase or
// IgnoringCaseLess: the "\\?\" form, no trailing separator. Two spellings of one place then
// compare equal (links aside).
std::wstring ComparablePath(const std::wstring& path);

// What a listed entry is, links followed. Only a link costs a further look at the disk.
FileSystem::Type StatusOfEntry(const FileSystem::Entry& entry);

// A folder-and-name-part row ("...\Temp\Kelvo_PDF_Editor_") split into the folder, ending with
// its separator, and the name part.
struct NamePartPath {
    std::wstring folder;
    std::wstring namePart;
};
NamePartPath SplitNamePart(const std::wstring& path);
