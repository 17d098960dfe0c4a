#pragma once
#include "core/NameForms.h"
#include "masking/rules/CaselessName.h"

#include <vector>

// The user's name forms as the user-name step matches them: each character in both its cases as
// Windows folds them, in UTF-16 code units or in UTF-8 bytes.
std::vector<CaselessName<wchar_t>> Utf16Names(const NameForms& names);
std::vector<CaselessName<char>> Utf8Names(const NameForms& names);
