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
    const DWORD givenType = given != nullptr && given != INVALID_HANDLE_VALUE ? ::GetFileType(given) : FILE_TYPE_UNKNOWN;
    if (givenType == FILE_TYPE_DISK || givenType == FILE_TYPE_PIPE) {
        output_ = given; // redirected by whoever started us
        return;
    }
    // A windowed program has no console of its own: write to the starter's, if it has one.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED) // denied: attached already
        return;
    ownedConsole_.reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    if (!ownedConsole_ || !IsConsoleHandle(ownedConsole_.get()))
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
