// ToolAtConsole.exe SCREEN inherited|detached [ARGUMENTS]: runs the tool under test with ARGUMENTS
// at a console of this program's own, as a person at a command prompt starts it, and writes what
// the console then shows to the file SCREEN (UTF-8): "exit code N" in the first line (or what went
// wrong instead), then the console's rows from the top to the cursor's, one a line, blanks at their
// ends left off. RunToolAtConsole (ToolUnderTest.h) starts it and reads SCREEN.
//
// When the tool starts, the console shows kConsolePrompt with the cursor after it, and the tool's
// standard output is that console, neither a file nor a pipe: the tool takes its console path.
// "inherited" starts the tool as a child sharing the console (Wine connects even a windowed child
// to it); "detached" starts it with none, as Windows starts a windowed program, so that the tool's
// own AttachConsole connects it.
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"
#include "tests/e2e/ToolUnderTest.h"

#include <windows.h>

#include <cwchar>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// Wide enough that no line of the tool wraps, so that a row is a line; tall enough that no line of
// a run scrolls away.
constexpr SHORT kColumns = 300;
constexpr SHORT kRows = 500;

// What follows the first `parts` parts of a command line, each a quoted text or a word.
std::wstring CommandLineAfter(std::wstring_view line, int parts)
{
    std::size_t at = 0;
    for (int part = 0; part < parts && at < line.size(); ++part) {
        at = line.find_first_not_of(L' ', at);
        if (at == std::wstring_view::npos)
            return {};
        at = line[at] == L'"' ? line.find(L'"', at + 1) + 1 : line.find(L' ', at);
    }
    at = line.find_first_not_of(L' ', at);
    return at == std::wstring_view::npos ? std::wstring() : std::wstring(line.substr(at));
}

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + " (error " + std::to_string(::GetLastError()) + ")");
}

UniqueFile OpenConsole(const wchar_t* name)
{
    UniqueFile console(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    if (!console)
        Fail("cannot open " + WideToUtf8(name));
    return console;
}

// The console's rows from the top to the cursor's.
std::wstring ScreenOf(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console, &info))
        Fail("cannot read the console's size");
    std::wstring screen;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        if (!::ReadConsoleOutputCharacterW(console, &row[0], info.dwSize.X, COORD{0, y}, &read))
            Fail("cannot read the console's row " + std::to_string(y));
        row.resize(read);
        const std::size_t lastShown = row.find_last_not_of(L' ');
        row.resize(lastShown == std::wstring::npos ? 0 : lastShown + 1);
        screen += L"\n" + row;
    }
    return screen;
}

std::wstring RunAtOwnConsole(const std::wstring& arguments, bool detached)
{
    // A program started from a terminal has that terminal's console; the screen read must be one
    // that shows nothing but the prompt and the tool.
    ::FreeConsole();
    if (!::AllocConsole())
        Fail("cannot make a console");
    const UniqueFile output = OpenConsole(L"CONOUT$");
    const UniqueFile input = OpenConsole(L"CONIN$");
    // The tool's standard handles are the console's, never the pipe this program was started with
    // (a child is handed its parent's).
    ::SetStdHandle(STD_INPUT_HANDLE, input.get());
    ::SetStdHandle(STD_OUTPUT_HANDLE, output.get());
    ::SetStdHandle(STD_ERROR_HANDLE, output.get());
    if (!::SetConsoleScreenBufferSize(output.get(), COORD{kColumns, kRows}))
        Fail("cannot size the console");
    DWORD written = 0;
    if (!::WriteConsoleW(output.get(), kConsolePrompt, static_cast<DWORD>(std::wcslen(kConsolePrompt)), &written,
                         nullptr))
        Fail("cannot write the prompt");

    const DrivenProcess tool(ToolExe(), arguments, L"", nullptr, detached ? DETACHED_PROCESS : 0);
    const DWORD exitCode = WaitForUnattendedEnd(tool, arguments, kToolRunTimeoutMs);
    return L"exit code " + std::to_wstring(exitCode) + ScreenOf(output.get());
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    const std::wstring screenPath = argv[1];
    const bool detached = std::wcscmp(argv[2], L"detached") == 0;
    std::wstring screen;
    try {
        screen = RunAtOwnConsole(CommandLineAfter(::GetCommandLineW(), 3), detached);
    } catch (const std::exception& error) {
        screen = L"ToolAtConsole failed: " + Utf8ToWide(error.what());
    }
    try {
        FileSystem::WriteAll(FileSystem::OpenForOverwriting(screenPath), WideToUtf8(screen), screenPath);
    } catch (const std::exception&) {
        return 3;
    }
    return 0;
}
