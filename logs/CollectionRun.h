#pragma once
#include "core/ErrorCode.h"
#include "core/Progress.h"
#include "logs/CollectedFiles.h"
#include "logs/CollectionPlan.h"

// Carries out a collection's plan, row by row: makes the output's folders, copies the files and
// writes the tool log's lines, recording into collected what was and
// was not copied. Progress is reported on the calling thread: 0 of the plan's copies first, then
// each file tried, held or failed ones too.
//
// A held file (the product keeps its logs open) is passed over; so is any other file of a folder
// row that cannot be copied. A single file that cannot be copied, or a file-system error that
// leaves a row, ends the run: CopyFileFailure (the rows after it are not collected), and
// CreateDirectoryFailure when a single file's category folder could not be made.
ErrorCode RunCollection(const CollectionPlan& plan, const ProgressReport& progress,
                        CollectedFiles& collected);
