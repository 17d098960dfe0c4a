#pragma once
#include "core/UniqueHandle.h"

// The named one-byte section that marks a running instance of the tool.
constexpr const wchar_t* InstanceSectionName = L"KelvoInfoColllectTool_file_mp";

// Checks for another running instance and marks this one, as one atomic step: the section is
// created (or opened when it exists) and its byte set to 1 by an interlocked exchange, so of two
// starts at the same moment exactly one sees the byte still 0. Returns false when another
// instance had marked it. When the section cannot be made or mapped the tool runs unmarked
// (true). While mapping holds the section, later starts are refused.
bool ClaimSingleInstance(const wchar_t* sectionName, UniqueKernelHandle& mapping);
