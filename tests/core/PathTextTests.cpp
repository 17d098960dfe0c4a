/*
 * Checks four functions that cut paths as plain text. Each test runs through a table of paths with
 * the result expected for them, and a failing row prints its path as UTF-8 without stopping the
 * rows after it.
 */
#include "core/PathText.h"

#include "core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(LastPathComponent, TakesTheTextAfterTheLastSeparator)
{
    // Separators at the end are skipped before the name is taken, so "C:\glog\\//" gives "glog",
    // while a path of nothing but separators gives an empty name.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\Users\\u\\Desktop\\Tagwise.Log", L"Tagwise.Log"},
        {L"C:\\Users\\u\\AppData/Roaming/Kelvo Software/AIP", L"AIP"},
        {L"C:\\glog\\\\//", L"glog"},
        {L"Kelvo_PDF_Editor_", L"Kelvo_PDF_Editor_"},
        {L"", L""},
        {L"\\\\", L""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(expected, LastPathComponent(path)) << "for " << WideToUtf8(path);
}

TEST(ParentPath, KeepsTheRootAndDropsDoubledSeparators)
{
    // "C:\x" keeps its backslash because "C:" alone would mean the drive's current folder, not its
    // root.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\Users\\u\\AppData\\Roaming", L"C:\\Users\\u\\AppData"},
        {L"C:\\Users\\u\\AppData//Roaming", L"C:\\Users\\u\\AppData"},
        {L"C:\\x", L"C:\\"},
        {L"C:/x", L"C:/"},
        {L"\\x", L"\\"},
        {L"name", L""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(expected, ParentPath(path)) << "for " << WideToUtf8(path);
}

TEST(LongPathRootLength, EndsAfterTheDriveOrTheShare)
{
    // The root is spelled out but just its length is compared: "\\?\C:\" stands for 7. A share
    // with nothing after it is root to its end.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"\\\\?\\C:\\Users\\u", L"\\\\?\\C:\\"},
        {L"\\\\?\\C:\\", L"\\\\?\\C:\\"},
        {L"\\\\?\\UNC\\server\\share\\folder\\file", L"\\\\?\\UNC\\server\\share\\"},
        {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
    };
    for (const auto& [path, root] : cases)
        EXPECT_EQ(root.size(), LongPathRootLength(path)) << "for " << WideToUtf8(path);
}

TEST(LowerCaseExtension, IsTheLastDotOnOfTheNameWithAsciiLowered)
{
    // The last dot counts, so "a.log.1" gives ".1".
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\a\\A.LOG", L".log"},
        {L"C:\\a\\b.IpcLog", L".ipclog"},
        {L"C:\\a\\a.log.1", L".1"},
        {L"C:\\a.log\\readme", L""}, // the folder's dot is not the file's
        {L"C:\\a\\.log", L""},       // a leading dot starts the name
        {L"C:\\a\\..", L""},
        {L"C:\\a\\x.", L"."},
        {L"r\u00e9sum\u00e9.T\u00c9XT", L".t\u00c9xt"}, // only ASCII letters are lowered
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(expected, LowerCaseExtension(path)) << "for " << WideToUtf8(path);
}

} // namespace
