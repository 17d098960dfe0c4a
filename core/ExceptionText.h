#pragma once
#include <exception>
#include <string>

// The exception being handled, for a log line: its type and its text, e.g.
// "std::bad_alloc: std::bad_alloc"; the type alone for one that is not a std::exception. Empty
// only when even that cannot be made (no memory left). Call it inside a catch block.
std::string CurrentExceptionText() noexcept;

// The tool log's line for an exception that ended a unit of work: "file sys err: " and the text
// of a FileSystem::Error, "unexpected err: " and CurrentExceptionText() for anything else.
std::string FailedWorkLine(const std::exception_ptr& error);
