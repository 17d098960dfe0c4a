#pragma once
#include <string>

// True when text (a key or a file path) would change the registry export's command line instead
// of standing in it as one argument; the export refuses such text.
bool ChangesCommand(const std::wstring& text);
