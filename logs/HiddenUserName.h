#pragma once
#include "core/NameForms.h"

#include <string>

// Text with every form of the user's name, in any case, replaced by "***", so that the paths and
// error texts of the manifest do not carry it (the tool log hides them itself). No forms hide
// nothing.
std::string HideUserName(const std::string& utf8Text, const NameForms& userName);
std::string HideUserName(const std::wstring& text, const NameForms& userName);
