#pragma once
#include "core/NameForms.h"

#include <string>

// Log text with every form of the user's name, in any case, replaced by "***", so that paths and
// error texts in the tool log and the manifest do not carry it. No forms hide nothing.
std::string HideUserName(const std::string& utf8Text, const NameForms& userName);
std::string HideUserName(const std::wstring& text, const NameForms& userName);
