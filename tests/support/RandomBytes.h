#pragma once
#include <cstddef>
#include <random>
#include <string>

// Bytes that do not compress, the same for the same seed.
inline std::string RandomBytes(std::size_t size, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}
