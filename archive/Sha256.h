#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256 (FIPS 180-4) of a message given in pieces of any size. Portable.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();

    void Update(const void* data, std::size_t size);
    // Pads the message and gives its digest; the hash then starts over for a new message.
    Digest Finish();

    // The digest as 64 lower-case hex digits.
    static std::string Hex(const Digest& digest);

private:
    void Reset();
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_; // the start of a block not yet compressed
    std::size_t pendingSize_ = 0;
    std::uint64_t messageBytes_ = 0;
};
