#pragma once
#include "logs/LogSource.h"

#include <string>
#include <vector>

// What an earlier collection left in an output folder, told apart from anything else there: the
// category folders and top-level files the table's rows give, the registry exports, the product
// report, the manifest and the tool's logs. rows: the log source table the collection uses.

// The first entry of folder that the tool did not write (its full path); empty when there is
// none or the folder does not exist. Throws FileSystem::Error.
std::wstring FirstForeignEntry(const std::wstring& folder, const std::vector<LogSource>& rows);

// Deletes every entry of folder that the tool wrote, links as links. Throws FileSystem::Error at
// the first entry that cannot be deleted.
void RemovePreviousOutput(const std::wstring& folder, const std::vector<LogSource>& rows);
