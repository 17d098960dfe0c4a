#pragma once
#include "product/ProductInfo.h"

#include <string>

// The product's part of the report "KelvoPDFEditorInfo.txt": seven labelled lines and an empty
// one. Empty fields print as nothing after their label.
std::wstring FormatProductInfo(const ProductInfo& info);

// The bytes the report stores for a text: one byte per character, as a text-mode file does
// ("\n" becomes "\r\n"). Characters 0 to 255 are stored as that byte (Latin-1); any other
// character, a surrogate pair counting as one, becomes '?'.
std::string ReportBytes(const std::wstring& text);

// Creates or empties the file at path (shared for reading and writing by others) and writes the
// machine text, then the product text. False only when the file cannot be opened: a failure while
// writing is not reported.
bool WriteProductReport(const std::wstring& path, const std::wstring& systemInfoText,
                        const std::wstring& productInfoText);
