#pragma once
#include <cstddef>

// Turns a whole raw deflate stream into the front part of a longer one: the flag that marks its
// last block is cleared and an empty stored block (00 00 FF FF, as a sync flush ends) is added,
// so the stream ends on a byte boundary and another stream's bytes may follow it directly. The
// blocks are walked to find the last one's header and the stream's end bit; nothing is inflated.
//
// stream holds size bytes of a stream and has room for size + JoinTailBytes. Returns the new size.
// Throws std::runtime_error when the bytes are not one well-formed stream.
constexpr std::size_t JoinTailBytes = 5;
std::size_t LeaveDeflateStreamOpen(unsigned char* stream, std::size_t size);
