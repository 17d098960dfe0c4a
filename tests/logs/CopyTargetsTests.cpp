#include "logs/CopyTargets.h"

#include "core/TextConversion.h"

#include <gtest/gtest.h>

namespace {

// Places asked for one after the other in one collection, and where each copy goes: a place is
// taken whatever the case or separator it is spelled with, the extension stays last, and a
// renamed copy never lands on a place taken before.
TEST(CopyTargets, ATakenPlaceGivesANameOfItsOwnThatNothingElseHas)
{
    struct Case {
        std::wstring target;
        std::size_t row;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\Out\\AIP\\a.log", 3, L"C:\\Out\\AIP\\a.log"},
        {L"C:\\Out\\AIP\\A.LOG", 6, L"C:\\Out\\AIP\\A (row 6).LOG"},         // case does not make it another file
        {L"C:\\Out\\AIP/a.log", 10, L"C:\\Out\\AIP/a (row 10).log"},        // nor does the separator
        {L"C:\\Out\\AIP\\a (row 6).log", 6, L"C:\\Out\\AIP\\a (row 6) (row 6).log"}, // named like a renamed copy
        {L"C:\\Out\\AIP\\a.log", 6, L"C:\\Out\\AIP\\a (row 6, 2).log"},     // and again: counted on
        {L"C:\\Out\\AIP\\b.tar.gz", 3, L"C:\\Out\\AIP\\b.tar.gz"},
        {L"C:\\Out\\AIP\\b.tar.gz", 6, L"C:\\Out\\AIP\\b.tar (row 6).gz"},  // only the last extension moves
        {L"C:\\Out\\AIP\\.config", 3, L"C:\\Out\\AIP\\.config"},
        {L"C:\\Out\\AIP\\.config", 6, L"C:\\Out\\AIP\\.config (row 6)"},   // a leading dot is no extension
        {L"C:\\Out\\AIP\\README", 3, L"C:\\Out\\AIP\\README"},
        {L"C:\\Out\\AIP\\readme", 6, L"C:\\Out\\AIP\\readme (row 6)"},
        {L"C:\\Out\\Other\\a.log", 6, L"C:\\Out\\Other\\a.log"},            // another folder: free
        {L"C:\\Out\\AIP\\\u00c9.log", 3, L"C:\\Out\\AIP\\\u00c9.log"},
        {L"C:\\Out\\AIP\\\u00e9.LOG", 6, L"C:\\Out\\AIP\\\u00e9 (row 6).LOG"}, // nor does case beyond ASCII
        // The tool's own files at the top are taken from the start; in a category folder they are not.
        {L"C:\\Out\\KelvoPDFEditorInfo.txt", 5, L"C:\\Out\\KelvoPDFEditorInfo (row 5).txt"},
        {L"C:\\Out\\manifest.json", 5, L"C:\\Out\\manifest (row 5).json"},
        {L"C:\\Out\\Update\\Preferences.reg", 2, L"C:\\Out\\Update\\Preferences.reg"},
    };
    CopyTargets targets(L"C:\\Out");
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf8(c.expected), WideToUtf8(targets.Take(c.target, c.row))) << WideToUtf8(c.target);
}

} // namespace
