/*
 * Starts FileHolder.exe on the file and returns from the constructor only once the helper has
 * signalled a named event, so the file is already held when a test goes on. The destructor ends
 * the helper, which releases the file.
 */
#include "tests/support/HeldFile.h"

#include "core/TextConversion.h"
#include "tests/support/StartProcess.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace {
// The helper is built beside the tests; Wine shows the Linux build folder on drive Z:.
std::wstring HolderPath()
{
    std::wstring path = L"Z:" + Utf8ToWide(KELVO_FILE_HOLDER);
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    return path;
}
} // namespace

HeldFile::HeldFile(const std::wstring& path, const wchar_t* share)
{
    // With the process id, the counter keeps event names apart between objects and between test
    // processes running at once.
    static std::atomic<unsigned> counter{0};
    const std::wstring eventName =
        L"KelvoHeldFile-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    const UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    if (!ready)
        throw std::runtime_error("cannot create the ready event");

    const std::wstring commandLine = L"\"" + HolderPath() + L"\" \"" + path + L"\" " + share + L" " + eventName;
    PROCESS_INFORMATION process{};
    if (!StartProcess(nullptr, commandLine, CREATE_NO_WINDOW, process))
        throw std::runtime_error("cannot start FileHolder.exe");
    process_.reset(process.hProcess);
    const UniqueKernelHandle thread(process.hThread);

    // Waiting on the process too ends the wait at once if the helper exits early, for example
    // because the file is missing.
    const HANDLE waitFor[] = {ready.get(), process_.get()};
    if (WaitForMultipleObjects(2, waitFor, FALSE, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process_.get(), 1);
        throw std::runtime_error("FileHolder.exe did not take the file");
    }
}

HeldFile::~HeldFile()
{
    TerminateProcess(process_.get(), 0);
    // Termination is asynchronous; without this wait the file could still be held afterwards.
    WaitForSingleObject(process_.get(), 30000);
}
