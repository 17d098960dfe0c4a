/*
 * Prepares the state that masking tests share, and builds and checks a run of many files that
 * fails in the middle. Construction points the process-wide tool log at the fixture's own log
 * folder and hides the test user's name; destruction closes the log and resets the names, so
 * nothing carries over to the next test. WriteRunOfFiles records the listing order and picks the
 * file to fail, the test makes masking fail there, and ExpectStoppedAt judges each file by its
 * place in that order.
 */
#include "tests/masking/MaskingFixture.h"

#include "core/LinkSafeRemoval.h"
#include "core/ReplaceAll.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"

#include <windows.h>

#include <algorithm>

MaskingFixture::MaskingFixture()
{
    ToolLog::instance().configure(logFolder_.path());
    ToolLog::instance().HideNames(UserName); // as the run does for its user
    // Lines already in the log must not count as the test's own.
    toolLog_.SkipToEnd();
}

MaskingFixture::~MaskingFixture()
{
    ToolLog::instance().close();
    ToolLog::instance().HideNames(NameForms());
}

std::vector<std::wstring> MaskingFixture::Names(const std::wstring& relative) const
{
    std::vector<std::wstring> names;
    for (const FileSystem::Entry& entry : FileSystem::ListFolder(relative.empty() ? folder_.path() : Path(relative)))
        names.push_back(entry.name);
    return names;
}

std::string MaskingFixture::LoggedPath(const std::wstring& relative) const
{
    return WideToUtf8(ReplaceAll(Path(relative), UserName, L"***"));
}

MaskingFixture::RunOfFiles MaskingFixture::WriteRunOfFiles()
{
    for (int i = 0; i < 40; ++i)
        Write(L"f" + std::to_wstring(i) + L".log", RunText);
    Write(L"sub\\g.log", RunText);
    RunOfFiles run;
    run.order = Names();
    // With 41 entries the search starts at index 20 and takes the next one if that is the folder
    // sub.
    const auto failing = std::find_if(run.order.begin() + static_cast<std::ptrdiff_t>(run.order.size() / 2),
                                      run.order.end(), [](const std::wstring& name) { return name != L"sub"; });
    EXPECT_NE(failing, run.order.end());
    // EXPECT_NE does not end the function, so the end iterator must not be dereferenced here.
    run.failing = failing != run.order.end() ? *failing : run.order.back();
    run.failingContent = RunText;
    return run;
}

void MaskingFixture::ExpectStoppedAt(const RunOfFiles& run, const std::string& line)
{
    const auto failing = std::find(run.order.begin(), run.order.end(), run.failing);
    for (auto name = run.order.begin(); name != run.order.end(); ++name) {
        if (*name == L"sub")
            continue;
        const std::string expected = name < failing ? MaskedRunText : name == failing ? run.failingContent : RunText;
        EXPECT_TRUE(Read(*name) == expected) << WideToUtf8(*name) << (name < failing ? " is not masked" : " changed");
        // Nothing the run had queued is still open: the file opens with no sharing at all.
        const UniqueFile alone(CreateFileW(Path(*name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
        // The caller must have let go of its own hold on the failing file by now, or this fails
        // for that file.
        EXPECT_TRUE(alone) << WideToUtf8(*name) << " is still open";
    }
    EXPECT_EQ(Read(L"sub\\g.log"), RunText);
    EXPECT_EQ(Names(), run.order) << "no temporary file is left";
    EXPECT_EQ(Names(L"sub"), std::vector<std::wstring>{L"g.log"});
    const std::vector<std::string> lines = NewToolLogLines();
    EXPECT_TRUE(LinesContaining(lines, "", 1)) << "one line only";
    EXPECT_TRUE(LinesContaining(lines, line, 1));
    // Tests call this in a loop, and the next run of files needs an empty folder.
    for (const std::wstring& name : run.order)
        FileSystem::RemoveTree(Path(name));
}

std::string Utf16Bytes(const std::string& ascii)
{
    // Low byte first and no byte order mark: "ab" gives 61 00 62 00. Only ASCII input comes out
    // right, since nothing is decoded.
    std::string bytes;
    for (const char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

