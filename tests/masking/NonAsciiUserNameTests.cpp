// A user name beyond ASCII, given as the system gives it (UTF-16), is found in a file's UTF-8 text
// as well as in its UTF-16 text.
#include "masking/DataMasking.h"
#include "tests/masking/MaskingFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

class NonAsciiUserName : public MaskingFixture {};

TEST_F(NonAsciiUserName, IsMaskedInEachEncodingOfAFile)
{
    const std::string bom = "\xFF\xFE";
    const std::string utf16Name = "J\0\xF6\0r\0g\0"s; // J\u00F6rg
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"UTF-8", "C:\\Users\\J\xC3\xB6rg\\x J\xC3\xB6rgen\r\n", "C:\\Users\\***\\x ***en\r\n"},
        {"UTF-16", bom + Utf16Bytes("C:\\Users\\") + utf16Name + Utf16Bytes("\\x\r\n"),
         bom + Utf16Bytes("C:\\Users\\***\\x\r\n")},
    };
    DataMasking masking(L"J\u00F6rg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(L"a.log", c.before);
        EXPECT_EQ(Success, masking.MaskFile(Path(L"a.log"), Path(L"a.log")));
        EXPECT_EQ(c.after, Read(L"a.log"));
    }
}

} // namespace
