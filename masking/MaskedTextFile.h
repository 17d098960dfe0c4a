#pragma once
#include "core/FileSystem.h"
#include "core/UniqueHandle.h"

#include <cstddef>
#include <string>

// A text file opened for masking: its encoding told from its first bytes, which were read into
// the run's read buffer together with as much of the content as one piece holds (all of a file
// smaller than a piece). The rest is read piece by piece, so a file is never held whole.
struct MaskedTextFile {
    std::wstring path;
    UniqueFile file;                // open until its replacement takes its place (the helper closes it)
    bool replaceable = false;       // opened with write access too: it may be replaced in place
    FileSystem::FileBasics basics;  // at opening; a size of 6 bytes or less: not a text to mask
    std::string prefix;             // 0xFF 0xFE when the file begins with them; written back unchanged
    bool isUtf16 = false;
    const char* firstBytes = nullptr; // content read so far (after the prefix), in the run's buffer
    std::size_t firstCount = 0;
    bool atEnd = false;               // the whole content has been read
};
