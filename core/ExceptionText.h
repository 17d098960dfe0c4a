#pragma once
#include <exception>
#include <string>

// What an exception was, for a log line: its type as the source names it and its text, e.g.
// "std::runtime_error: export exploded".
std::string DescribeException(const std::exception& error);
