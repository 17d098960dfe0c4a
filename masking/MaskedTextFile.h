#pragma once
#include "core/UniqueHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A text file opened for masking: its encoding told from its first bytes, its content (what
// follows a UTF-16 byte-order mark) read piece by piece, so that a file of any size is never
// held in memory whole.
struct MaskedTextFile {
    std::wstring path;
    UniqueFile file;         // open for reading until the content is read
    std::uint64_t size = 0;  // at opening; 6 bytes or less: not a text to mask
    std::string prefix;      // 0xFF 0xFE when the file begins with them; written back unchanged
    bool isUtf16 = false;
    std::string firstBytes;  // content bytes read while the encoding was told

    // Fills buffer with the next content bytes; returns how many (0 at the end). Throws
    // FileSystem::Error when reading fails.
    std::size_t ReadContent(char* buffer, std::size_t capacity);
};
