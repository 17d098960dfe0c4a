#include "archive/DeflateStreamJoin.h"

#include "tests/support/RandomBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A whole raw deflate stream of text made by zlib, apart from the encoder the archive uses: the
// join has to take any well-formed stream.
std::vector<unsigned char> Deflate(const std::string& text, int level, int strategy)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(text.size())) + JoinTailBytes);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string Inflate(const std::vector<unsigned char>& bytes)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
    std::string text(1 << 20, '\0');
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = static_cast<uInt>(text.size());
    const int result = inflate(&stream, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END) << (stream.msg ? stream.msg : "");
    EXPECT_EQ(stream.avail_in, 0u) << "bytes left after the stream's end";
    text.resize(stream.total_out);
    inflateEnd(&stream);
    return text;
}

std::vector<unsigned char> Opened(std::vector<unsigned char> stream)
{
    const std::size_t size = stream.size();
    stream.resize(size + JoinTailBytes);
    stream.resize(LeaveDeflateStreamOpen(stream.data(), size));
    return stream;
}

std::string Text(std::size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "09:30:" + std::to_string(line % 60) + " job " + std::to_string(line * 7 % 1000) + " done\n";
    text.resize(size);
    return text;
}

} // namespace

// Every block type (stored, fixed and dynamic codes, and streams of several blocks), and streams
// ending anywhere in their last byte (39 lengths of text): the tail's empty block must start at the
// stream's exact end bit, and the last block's flag must be the one cleared.
TEST(DeflateStreamJoin, OpenedStreamsFollowedByAnotherInflateToBothContents)
{
    struct Kind {
        const char* name;
        int level;
        int strategy;
    };
    const Kind kinds[] = {{"stored", 0, Z_DEFAULT_STRATEGY},
                          {"fixed codes", 6, Z_FIXED},
                          {"dynamic codes", 6, Z_DEFAULT_STRATEGY},
                          {"literals only", 6, Z_HUFFMAN_ONLY}};
    std::vector<std::string> contents;
    for (std::size_t size = 0; size < 40; ++size)
        contents.push_back(Text(size * 13));
    contents.push_back(Text(300000));                   // several blocks
    contents.push_back(RandomBytes(150000, 7));         // stored blocks whatever the level
    contents.push_back(Text(20000) + RandomBytes(20000, 8) + Text(20000));
    const std::string after = Text(1000);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        unsigned tails = 0; // the tail lengths met, one bit each
        for (const std::string& content : contents) {
            SCOPED_TRACE("content of " + std::to_string(content.size()) + " bytes");
            const std::vector<unsigned char> whole = Deflate(content, kind.level, kind.strategy);
            std::vector<unsigned char> joined = Opened(whole);
            tails |= 1u << (joined.size() - whole.size());
            EXPECT_TRUE(joined.size() >= 4 && joined[joined.size() - 4] == 0 && joined[joined.size() - 3] == 0 &&
                        joined[joined.size() - 2] == 0xFF && joined[joined.size() - 1] == 0xFF);
            const std::vector<unsigned char> next = Deflate(after, 6, Z_DEFAULT_STRATEGY);
            joined.insert(joined.end(), next.begin(), next.end());
            EXPECT_TRUE(Inflate(joined) == content + after) << "the joined stream inflates to something else";
        }
        // 4 bytes where the tail's block header fits in the last byte's free bits, 5 where not.
        if (kind.level != 0) {
            EXPECT_EQ(tails, (1u << 4) | (1u << 5)) << "the streams did not end both ways";
        }
    }
}

TEST(DeflateStreamJoin, BytesThatAreNotOneWholeStreamAreRefused)
{
    const std::vector<unsigned char> whole = Deflate(Text(5000), 6, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> cut(whole.begin(), whole.begin() + whole.size() / 2);
    std::vector<unsigned char> trailing = whole;
    trailing.push_back(0);
    const std::vector<std::vector<unsigned char>> faults = {
        cut,                               // ends inside a block
        trailing,                          // a byte after the last block
        {0x07},                            // the reserved block type
        {0x01, 0x05, 0x00, 0xFF, 0xFF},    // a stored length whose complement does not match
        {0x01, 0x05, 0x00, 0xFA, 0xFF, 1}, // a stored block longer than the bytes
        {},
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        SCOPED_TRACE("fault " + std::to_string(i));
        std::vector<unsigned char> bytes = faults[i];
        const std::size_t size = bytes.size();
        bytes.resize(size + JoinTailBytes);
        EXPECT_THROW(LeaveDeflateStreamOpen(bytes.data(), size), std::runtime_error);
    }
}
