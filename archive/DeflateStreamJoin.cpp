#include "archive/DeflateStreamJoin.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Malformed(const char* what)
{
    throw std::runtime_error(std::string("deflate stream to join: ") + what);
}

// Reads the stream's bits from the lowest of each byte up, as deflate packs them. Past the end it
// reads zero bits; Position() then tells how far it went.
class BitReader {
public:
    BitReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    // At least 56 bits ready to peek.
    void Refill()
    {
        if (next_ + 8 <= size_) {
            std::uint64_t word;
            std::memcpy(&word, data_ + next_, 8);
            word = LittleEndian(word);
            buffer_ |= word << count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
            buffer_ |= byte << count_;
            ++next_;
            count_ += 8;
        }
    }

    unsigned Peek(unsigned bits) const { return static_cast<unsigned>(buffer_ & ((std::uint64_t{1} << bits) - 1)); }
    void Drop(unsigned bits)
    {
        buffer_ >>= bits;
        count_ -= bits;
    }
    unsigned Take(unsigned bits)
    {
        const unsigned value = Peek(bits);
        Drop(bits);
        return value;
    }
    // Refills first: a header's fields are read a few at a time.
    unsigned Read(unsigned bits)
    {
        Refill();
        return Take(bits);
    }

    void AlignToByte() { Drop(count_ % 8); }
    std::uint64_t Position() const { return std::uint64_t{next_} * 8 - count_; }
    // On a byte boundary: the bytes already in the buffer go first, then those not yet loaded.
    void SkipBytes(std::size_t bytes)
    {
        while (bytes > 0 && count_ >= 8) {
            Drop(8);
            --bytes;
        }
        if (bytes > 0) {
            buffer_ = 0; // it may hold bits loaded ahead from where the skip starts
            next_ += bytes;
        }
    }

private:
    static std::uint64_t LittleEndian(std::uint64_t word)
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&word);
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | bytes[i];
        return value;
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t next_ = 0; // the next byte to load
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0; // bits in buffer_
};

constexpr unsigned MaxCodeBits = 15;
constexpr unsigned MaxSymbols = 288;
constexpr unsigned FastBits = 10; // codes up to this long are looked up at once

// A canonical Huffman code. Codes of up to FastBits bits are looked up in a table indexed by the
// next bits of the stream (each entry the symbol above 4 bits and the code's length in the low 4,
// 0 where a longer code starts); longer ones, rare by their nature, are found a bit at a time.
// The table is small on purpose: a block's codes are built anew for every deflate block, often
// for a few thousand symbols only.
class HuffmanTable {
public:
    void Build(const std::uint8_t* lengths, unsigned symbols)
    {
        std::memset(count_, 0, sizeof count_);
        for (unsigned s = 0; s < symbols; ++s)
            ++count_[lengths[s]];
        count_[0] = 0;
        int left = 1;
        unsigned offsets[MaxCodeBits + 2] = {};
        for (unsigned length = 1; length <= MaxCodeBits; ++length) {
            left = 2 * left - static_cast<int>(count_[length]);
            if (left < 0)
                Malformed("a code with more codes than its lengths allow");
            offsets[length + 1] = offsets[length] + count_[length];
        }
        for (unsigned s = 0; s < symbols; ++s)
            if (lengths[s] != 0)
                sorted_[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);

        std::memset(fast_, 0, sizeof fast_);
        unsigned code = 0;
        unsigned at = 0; // in sorted_
        for (unsigned length = 1; length <= FastBits; ++length) {
            for (unsigned i = 0; i < count_[length]; ++i, ++code) {
                unsigned reversed = 0;
                for (unsigned c = code, bit = 0; bit < length; ++bit, c >>= 1)
                    reversed = (reversed << 1) | (c & 1);
                const std::uint16_t entry = static_cast<std::uint16_t>((sorted_[at++] << 4) | length);
                for (unsigned slot = reversed; slot < (1u << FastBits); slot += 1u << length)
                    fast_[slot] = entry;
            }
            code <<= 1;
        }
    }

    // The next symbol; the bit reader has been refilled.
    unsigned Decode(BitReader& bits) const
    {
        const std::uint16_t entry = fast_[bits.Peek(FastBits)];
        if ((entry & 0xF) != 0) {
            bits.Drop(entry & 0xF);
            return entry >> 4;
        }
        // Canonical codes taken a bit at a time, first bit first.
        unsigned code = 0;
        unsigned first = 0;
        unsigned index = 0;
        for (unsigned length = 1; length <= MaxCodeBits; ++length) {
            code |= bits.Take(1);
            const unsigned count = count_[length];
            if (code - first < count)
                return sorted_[index + (code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        Malformed("bits that start no code");
    }

private:
    unsigned count_[MaxCodeBits + 1];
    std::uint16_t sorted_[MaxSymbols]; // the symbols by code length, then by value
    std::uint16_t fast_[1u << FastBits];
};

constexpr unsigned EndOfBlock = 256;

// Extra bits after a length symbol (257 to 285) and a distance symbol (0 to 29).
unsigned LengthExtraBits(unsigned symbol)
{
    return symbol < 265 || symbol == 285 ? 0 : (symbol - 261) / 4;
}
unsigned DistanceExtraBits(unsigned symbol)
{
    return symbol < 4 ? 0 : symbol / 2 - 1;
}

struct Codes {
    HuffmanTable literals;
    HuffmanTable distances;
};

void ReadFixedCodes(Codes& codes)
{
    std::uint8_t lengths[288 + 32];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    std::memset(lengths + 288, 5, 32);
    codes.literals.Build(lengths, 288);
    codes.distances.Build(lengths + 288, 32);
}

void ReadDynamicCodes(BitReader& bits, Codes& codes)
{
    const unsigned literalCount = bits.Read(5) + 257;
    const unsigned distanceCount = bits.Read(5) + 1;
    const unsigned lengthCodeCount = bits.Read(4) + 4;
    if (literalCount > 286 || distanceCount > 30)
        Malformed("too many codes");
    static const unsigned char order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::uint8_t lengthCodeLengths[19] = {};
    for (unsigned i = 0; i < lengthCodeCount; ++i)
        lengthCodeLengths[order[i]] = static_cast<std::uint8_t>(bits.Read(3));
    HuffmanTable& lengthCode = codes.distances; // free until the distances are read
    lengthCode.Build(lengthCodeLengths, 19);

    std::uint8_t lengths[286 + 30] = {};
    const unsigned total = literalCount + distanceCount;
    for (unsigned at = 0; at < total;) {
        bits.Refill();
        const unsigned symbol = lengthCode.Decode(bits);
        if (symbol < 16) {
            lengths[at++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        unsigned repeat = 0;
        std::uint8_t value = 0;
        if (symbol == 16) {
            if (at == 0)
                Malformed("a repeat with nothing before it");
            value = lengths[at - 1];
            repeat = 3 + bits.Take(2);
        } else if (symbol == 17) {
            repeat = 3 + bits.Take(3);
        } else {
            repeat = 11 + bits.Take(7);
        }
        if (repeat > total - at)
            Malformed("code lengths past the codes");
        std::memset(lengths + at, value, repeat);
        at += repeat;
    }
    if (lengths[EndOfBlock] == 0)
        Malformed("no end-of-block code");
    codes.literals.Build(lengths, literalCount);
    codes.distances.Build(lengths + literalCount, distanceCount);
}

// Through the block's end-of-block symbol; lengths and distances are only skipped.
void SkipCodedSymbols(BitReader& bits, const Codes& codes, std::uint64_t endBit)
{
    for (;;) {
        // Every turn takes a bit at least: zero bits read past the end cannot go on for ever.
        if (bits.Position() > endBit)
            Malformed("a block past the stream's end");
        // A length, its extra bits, a distance and its extra bits take at most 48 bits.
        bits.Refill();
        const unsigned symbol = codes.literals.Decode(bits);
        if (symbol < EndOfBlock)
            continue;
        if (symbol == EndOfBlock)
            return;
        if (symbol > 285)
            Malformed("a length symbol beyond 285");
        bits.Drop(LengthExtraBits(symbol));
        const unsigned distance = codes.distances.Decode(bits);
        if (distance > 29)
            Malformed("a distance symbol beyond 29");
        bits.Drop(DistanceExtraBits(distance));
    }
}

} // namespace

std::size_t LeaveDeflateStreamOpen(unsigned char* stream, std::size_t size)
{
    BitReader bits(stream, size);
    const std::uint64_t endBit = std::uint64_t{size} * 8;
    auto codes = std::make_unique<Codes>();
    std::uint64_t lastHeader = 0;
    for (bool last = false; !last;) {
        lastHeader = bits.Position();
        last = bits.Read(1) != 0;
        const unsigned type = bits.Read(2);
        if (type == 0) {
            bits.AlignToByte();
            const unsigned length = bits.Read(16);
            const unsigned check = bits.Read(16);
            if ((length ^ check) != 0xFFFF)
                Malformed("a stored block's length and its complement differ");
            bits.SkipBytes(length);
        } else if (type == 1) {
            ReadFixedCodes(*codes);
            SkipCodedSymbols(bits, *codes, endBit);
        } else if (type == 2) {
            ReadDynamicCodes(bits, *codes);
            SkipCodedSymbols(bits, *codes, endBit);
        } else {
            Malformed("a block of the reserved type");
        }
        if (bits.Position() > endBit)
            Malformed("a block past the stream's end");
    }
    const std::uint64_t end = bits.Position();
    if ((end + 7) / 8 != size)
        Malformed("bytes after the last block");

    stream[lastHeader / 8] &= static_cast<unsigned char>(~(1u << (lastHeader % 8)));
    // An empty stored block: three zero header bits, zeros to the byte's end, then its length 0
    // and the length's complement.
    const unsigned usedInLastByte = static_cast<unsigned>(end % 8);
    if (usedInLastByte != 0)
        stream[size - 1] &= static_cast<unsigned char>((1u << usedInLastByte) - 1);
    if (usedInLastByte == 0 || usedInLastByte > 5)
        stream[size++] = 0; // the header does not fit in the bits left of the last byte
    static const unsigned char emptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(stream + size, emptyStored, sizeof emptyStored);
    return size + sizeof emptyStored;
}
