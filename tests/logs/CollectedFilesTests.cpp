#include "logs/CollectedFiles.h"

#include "core/TextConversion.h"

#include <gtest/gtest.h>

namespace {

// The clean-up asks the collection's record about a path spelled as its own walk spells it: the
// record must find a file in any case (beyond ASCII too) and with either separator, as Windows
// names one file, and must not take another file for it: a file taken for another would be
// deleted without being in the output.
TEST(CollectedFiles, FindsAFileAsTheFileSystemNamesIt)
{
    CollectedFiles collected;
    collected.BeginRow(LogSource{L"C:\\Logs", WholeFolder, L""}, true);
    collected.Copied(L"C:\\Logs\\k.log", 7, 1);
    collected.Copied(L"C:\\Logs\\\u00e9t\u00e9.log", 7, 1);
    collected.NotCopied(L"C:\\Logs\\Sub", "its folder could not be copied", "denied");

    struct Case {
        std::wstring path;
        std::string why;
    };
    const Case cases[] = {
        {L"C:\\Logs\\k.log", ""},
        {L"c:/LOGS/K.LOG", ""},
        {L"C:\\Logs\\\u00c9T\u00c9.LOG", ""},
        {L"C:\\Logs\\k.log.1", "not collected"},
        {L"C:\\logs\\sub\\deep\\a.log", "its folder could not be copied"},
        {L"C:\\Logs\\Sub2\\a.log", "not collected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.why, collected.WhyKept(c.path, 7)) << WideToUtf8(c.path);
    EXPECT_EQ("written since it was collected", collected.WhyKept(L"C:\\LOGS\\K.log", 8));
}

} // namespace
