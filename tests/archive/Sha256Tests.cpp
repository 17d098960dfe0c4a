#include "archive/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string HashOf(const std::string& message)
{
    Sha256 hash;
    hash.Update(message.data(), message.size());
    return Sha256::Hex(hash.Finish());
}

} // namespace

// The standard test vectors: one block, the empty message, a message whose padding needs a second
// block (448 bits), and a long one.
TEST(Sha256, StandardTestVectors)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 60));
        EXPECT_EQ(HashOf(c.message), c.digest);
    }
}

// The message given in pieces that cut blocks, and the padding's boundary, at odd places hashes
// as the whole does; Finish starts the hash over for the next message.
TEST(Sha256, PiecesAtOddPlacesHashAsTheWhole)
{
    std::string message;
    for (int i = 0; message.size() < 1000; ++i)
        message += std::to_string(i * 7919) + ",";
    message.resize(1000);
    const std::string whole = HashOf(message);

    Sha256 hash;
    const std::size_t cuts[] = {0, 1, 2, 63, 64, 65, 127, 130, 191, 192, 500, 555, 944, 1000};
    for (std::size_t i = 1; i < std::size(cuts); ++i)
        hash.Update(message.data() + cuts[i - 1], cuts[i] - cuts[i - 1]);
    EXPECT_EQ(Sha256::Hex(hash.Finish()), whole);

    hash.Update("abc", 3);
    EXPECT_EQ(Sha256::Hex(hash.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
