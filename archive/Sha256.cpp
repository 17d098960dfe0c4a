/*
 * Computes SHA-256 over a message that arrives in pieces of any size. Update() compresses whole
 * 64-byte blocks straight from the caller's memory and keeps a shorter rest in pending_ until
 * later bytes fill it. Finish() pads the message through that same path, writes out the state as
 * the digest and resets the object, so the next Update() starts a new message.
 */
#include "archive/Sha256.h"

#include <algorithm>
#include <cstring>

namespace {

// The first 32 bits of the fractions of the cube roots of the first 64 primes.
constexpr std::uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 32 bits of the fractions of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> InitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// n must be 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t RotateRight(std::uint32_t x, unsigned n)
{
    return (x >> n) | (x << (32 - n));
}

// Each bit of x picks the result's bit: y's where it is 1, z's where it is 0.
constexpr std::uint32_t Choose(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return (x & y) ^ (~x & z);
}

constexpr std::uint32_t Majority(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return (x & y) ^ (x & z) ^ (y & z);
}

constexpr std::uint32_t BigSigma0(std::uint32_t x)
{
    return RotateRight(x, 2) ^ RotateRight(x, 13) ^ RotateRight(x, 22);
}

constexpr std::uint32_t BigSigma1(std::uint32_t x)
{
    return RotateRight(x, 6) ^ RotateRight(x, 11) ^ RotateRight(x, 25);
}

// The last term is a shift, not a rotation, so its low bits are dropped.
constexpr std::uint32_t SmallSigma0(std::uint32_t x)
{
    return RotateRight(x, 7) ^ RotateRight(x, 18) ^ (x >> 3);
}

constexpr std::uint32_t SmallSigma1(std::uint32_t x)
{
    return RotateRight(x, 17) ^ RotateRight(x, 19) ^ (x >> 10);
}

// Built from single bytes, so neither the host's byte order nor the block's alignment matters.
std::uint32_t ReadBigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

} // namespace

Sha256::Sha256()
{
    Reset();
}

void Sha256::Reset()
{
    state_ = InitialState;
    pendingSize_ = 0;
    messageBytes_ = 0;
}

// Mixes one block of exactly 64 bytes into state_; sums wrap modulo 2^32, as the algorithm needs.
void Sha256::Compress(const std::uint8_t* block)
{
    std::uint32_t schedule[64];
    for (int t = 0; t < 16; ++t)
        schedule[t] = ReadBigEndian32(block + 4 * t);
    for (int t = 16; t < 64; ++t)
        schedule[t] = SmallSigma1(schedule[t - 2]) + schedule[t - 7] + SmallSigma0(schedule[t - 15]) + schedule[t - 16];

    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t t1 = h + BigSigma1(e) + Choose(e, f, g) + RoundConstants[t] + schedule[t];
        const std::uint32_t t2 = BigSigma0(a) + Majority(a, b, c);
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The rounds' result is added to the state from before the block, not stored over it, which
    // chains each block to those before.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha256::Update(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    messageBytes_ += size;
    if (pendingSize_ > 0) {
        // Tops up the pending block first. With 36 bytes pending and 30 arriving, 28 complete the
        // block and the other 2 become the new pending bytes.
        const std::size_t piece = std::min(size, pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, bytes, piece);
        pendingSize_ += piece;
        bytes += piece;
        size -= piece;
        // Still short of a block: the input is used up and waits for the next call.
        if (pendingSize_ < pending_.size())
            return;
        Compress(pending_.data());
        pendingSize_ = 0;
    }
    for (; size >= 64; bytes += 64, size -= 64)
        Compress(bytes);
    // Nothing is pending here, so the rest, at most 63 bytes, goes to the front. pendingSize_ thus
    // stays below a whole block between calls.
    if (size > 0) {
        std::memcpy(pending_.data(), bytes, size);
        pendingSize_ = size;
    }
}

Sha256::Digest Sha256::Finish()
{
    // The message, a 1 bit, zeros up to 56 bytes into a block, and the message's length in bits
    // as a 64-bit big-endian number.
    const std::uint64_t messageBits = messageBytes_ * 8;
    std::uint8_t padding[72] = {0x80};
    // Counts the 0x80 byte too. With 3 bytes pending it is 53, and 3 + 53 + 8 fills one block;
    // with 60 it is also 60, and 60 + 60 + 8 fills two, as the length no longer fits in the first.
    // The most is 64, at 56 pending, which with the length takes all 72 bytes of padding.
    const std::size_t zeros = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
    for (int i = 0; i < 8; ++i)
        padding[zeros + i] = static_cast<std::uint8_t>(messageBits >> (56 - 8 * i));
    // Update() adds the padding to messageBytes_ as well, so the bit length had to be taken before
    // this call. The padding ends on a block boundary, so everything is compressed when the digest
    // is read.
    Update(padding, zeros + 8);

    Digest digest{};
    for (std::size_t i = 0; i < state_.size(); ++i) {
        // Each state word goes out highest byte first, whatever the host's byte order.
        digest[4 * i] = static_cast<std::uint8_t>(state_[i] >> 24);
        digest[4 * i + 1] = static_cast<std::uint8_t>(state_[i] >> 16);
        digest[4 * i + 2] = static_cast<std::uint8_t>(state_[i] >> 8);
        digest[4 * i + 3] = static_cast<std::uint8_t>(state_[i]);
    }
    Reset();
    return digest;
}

std::string Sha256::Hex(const Digest& digest)
{
    static const char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (const std::uint8_t byte : digest) {
        // High half first: 0xA5 becomes "a5".
        hex.push_back(Digits[byte >> 4]);
        hex.push_back(Digits[byte & 0x0F]);
    }
    return hex;
}
