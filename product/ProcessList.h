#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The ids of the running processes whose image is imageName (letter case aside); empty when there
// is none or the process list cannot be read. Needs no product registry object: the start-up's
// check for a running editor asks before any exists.
std::vector<std::uint32_t> FindProcessIds(const std::wstring& imageName);
