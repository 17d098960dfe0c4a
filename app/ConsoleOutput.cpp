#include "app/ConsoleOutput.h"

#include "core/TextConversion.h"

namespace {

bool IsConsoleHandle(HANDLE handle)
{
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != FALSE;
}

} // namespace

ConsoleOutput::ConsoleOutput()
{
    const HANDLE given = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (given != nullptr && given != INVALID_HANDLE_VALUE && ::GetFileType(given) != FILE_TYPE_UNKNOWN) {
        output_ = given; // a file or pipe the starter gave us (or a console it handed down)
        isConsole_ = IsConsoleHandle(given);
        return;
    }
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    ownedConsole_.reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    if (!ownedConsole_)
        return;
    output_ = ownedConsole_.get();
    isConsole_ = true;
    // The console's prompt came back when this windowed program started: begin below it.
    Write(L"\r\n");
}

void ConsoleOutput::Line(const std::wstring& text)
{
    EndProgressLine();
    Write(text + L"\r\n");
}

void ConsoleOutput::Progress(std::size_t done, std::size_t total)
{
    if (!isConsole_)
        return;
    Write(L"\r  " + std::to_wstring(done) + L" of " + std::to_wstring(total) + L" files");
    progressShown_ = true;
}

void ConsoleOutput::EndProgressLine()
{
    if (!progressShown_)
        return;
    progressShown_ = false;
    Write(L"\r\n");
}

void ConsoleOutput::Write(const std::wstring& text)
{
    if (!output_)
        return;
    if (isConsole_) {
        DWORD written = 0;
        ::WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // Files and pipes get UTF-8.
    const std::string bytes = WideToUtf8(text);
    DWORD written = 0;
    ::WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
