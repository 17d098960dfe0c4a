/*
 * Starts a program inside a job object and works its windows from outside, by enumerating them,
 * posting clicks and keys, and sending queries with a time-out. Clicks and keys are posted and
 * return before they take effect, so a caller follows them with a wait: Click, then WaitForBox,
 * Answer and WaitUntilReady. The waits for windows poll through WaitUntil and re-read the windows
 * on each round, so no list of windows is kept between calls. A failed wait ends in Fail, which
 * adds what Describe sees at that moment to the error it throws.
 */
#include "tests/e2e/UiDriver.h"

#include "core/TextConversion.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>

namespace {

// The static control of a message box that holds its text.
constexpr int kMessageBoxTextId = 0xFFFF;
// The pause between two checks in WaitUntil; a wait can overrun its time-out by about this much
// plus the time the condition itself takes.
constexpr DWORD kPollMs = 20;

// Window enumeration callbacks are CALLBACK (stdcall in a 32-bit program), which a lambda is not.
BOOL CALLBACK AddToList(HWND window, LPARAM list)
{
    // The caller's vector travels through the LPARAM. That works because both enumeration
    // functions make their callbacks before they return.
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    // FALSE would stop the enumeration after the first window.
    return TRUE;
}


int ControlId(HWND control)
{
    // Cut to 16 bits so that an id given as -1 and one given as 0xFFFF both come out as 65535, the
    // value of kMessageBoxTextId.
    return GetDlgCtrlID(control) & 0xFFFF;
}

// Null means that the window is no message box or that its text is not there yet. WaitForBox polls
// on that, ReadMessageBox throws on it, and Describe leaves the text out.
HWND MessageBoxTextControl(HWND box)
{
    for (HWND child : ChildrenOf(box))
        if (ControlId(child) == kMessageBoxTextId && _wcsicmp(WindowClass(child).c_str(), L"Static") == 0)
            return child;
    return nullptr;
}

// Turns "&Yes" into "Yes" and "A && B" into "A & B". A lone '&' at the very end is kept, as no
// character follows it.
std::wstring WithoutMnemonics(const std::wstring& text)
{
    std::wstring plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i; // "&&" stands for one '&'
        plain += text[i];
    }
    return plain;
}

} // namespace

std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> children;
    // The enumeration descends into grandchildren itself, so no recursion is needed. With a null
    // parent it would list top-level windows instead.
    EnumChildWindows(parent, &AddToList, reinterpret_cast<LPARAM>(&children));
    return children;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // The condition is tested before the clock, so a time-out of 0 still checks once, and a
        // condition that comes true during the last pause still counts.
        if (condition())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(kPollMs);
    }
}

std::wstring WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    // One more than the length, for the terminating null. The text can change between the two
    // calls, so the final size comes from what was really copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, &text[0], length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

std::wstring ControlText(HWND control)
{
    DWORD_PTR length = 0;
    // This send and the next wait up to 5 seconds each, so a slow thread can cost about 10
    // seconds. A hung one is given up on earlier.
    if (SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) == 0 || length == 0)
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 5000,
                            &copied) == 0)
        return {};
    text.resize(copied);
    return text;
}

std::wstring WindowClass(HWND window)
{
    wchar_t name[256] = {};
    // The length is 0 when the window has gone in the meantime; the result is then an empty name,
    // which matches no class.
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::wstring MessageBoxView::ButtonTexts() const
{
    std::wstring joined;
    for (const ButtonView& button : buttons)
        joined += (joined.empty() ? L"" : L"|") + WithoutMnemonics(button.text);
    return joined;
}

MessageBoxView ReadMessageBox(HWND box)
{
    // Having the text control is what makes a window a box here, which is why WaitForBox waits for
    // it before calling this.
    const HWND textControl = MessageBoxTextControl(box);
    if (textControl == nullptr)
        throw UiDriverError("not a message box: \"" + WideToUtf8(WindowText(box)) + "\"");
    MessageBoxView view;
    view.window = box;
    view.caption = WindowText(box);
    view.text = WindowText(textControl);
    // Kept with their left edges because the order of the enumeration need not be the order on the
    // screen.
    std::vector<std::pair<LONG, ButtonView>> placed;
    for (HWND child : ChildrenOf(box)) {
        if (_wcsicmp(WindowClass(child).c_str(), L"Button") != 0 || !IsWindowVisible(child))
            continue;
        RECT rect{};
        GetWindowRect(child, &rect);
        placed.push_back({rect.left, ButtonView{child, ControlId(child), WindowText(child), IsWindowEnabled(child) != FALSE}});
        // The button Enter presses is drawn as the default one.
        if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            view.defaultButton = ControlId(child);
    }
    // Left to right, as they are seen.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Bound by reference so that each button can be moved out; its left edge was needed for the
    // sort alone.
    for (auto& [left, button] : placed)
        view.buttons.push_back(std::move(button));
    return view;
}

void Click(HWND parent, int buttonId)
{
    const HWND button = GetDlgItem(parent, buttonId);
    if (button == nullptr)
        throw UiDriverError("no control " + std::to_string(buttonId) + " in \"" + WideToUtf8(WindowText(parent)) + "\"");
    // A box disables the window that owns it but not that window's buttons, which still report
    // themselves enabled. Without the check of the parent, a click behind an open box would go
    // through.
    if (!IsWindowVisible(button) || !IsWindowEnabled(button) || !IsWindowEnabled(parent))
        throw UiDriverError("control " + std::to_string(buttonId) + " (\"" + WideToUtf8(WindowText(button)) +
                            "\") cannot be clicked: hidden or disabled");
    // A sent click would return only after its handler. If the handler opens a box, it waits for
    // an answer that this same thread has yet to give.
    if (!PostMessageW(button, BM_CLICK, 0, 0))
        throw UiDriverError("cannot post a click (error " + std::to_string(GetLastError()) + ")");
}

void PressKey(HWND window, UINT virtualKey)
{
    // Bits 16 to 23 hold the scan code and the low word the repeat count. Escape has scan code 1,
    // so key down carries 0x00010001; key up adds bits 30 and 31 (was down, now released), giving
    // 0xC0010001.
    const LPARAM scanCode = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(window, WM_KEYDOWN, virtualKey, scanCode | 1);
    PostMessageW(window, WM_KEYUP, virtualKey, scanCode | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}

void RequestClose(HWND window)
{
    // The program may answer with a question or stay open; a caller that needs its end calls
    // WaitForExit afterwards.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool IsChecked(HWND parent, int checkBoxId)
{
    DWORD_PTR state = 0;
    const HWND box = GetDlgItem(parent, checkBoxId);
    // False covers a missing box, a thread that does not answer and the third, undetermined state
    // as well as a plain unchecked box.
    return box != nullptr &&
           SendMessageTimeoutW(box, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state) != 0 && state == BST_CHECKED;
}

bool Responds(HWND window, DWORD timeoutMs)
{
    DWORD_PTR ignored = 0;
    // WM_NULL does nothing, so a reply shows just that the thread is taking messages. A window
    // that no longer exists gives false too.
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &ignored) != 0;
}

DrivenProcess::DrivenProcess(const std::wstring& exe, const std::wstring& arguments, const std::wstring& currentFolder,
                             HANDLE standardOutput, DWORD creationFlags)
{
    job_.reset(CreateJobObjectW(nullptr, nullptr));
    if (!job_)
        throw UiDriverError("cannot create a job (error " + std::to_string(GetLastError()) + ")");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Covers a test program that dies without running destructors: the system closes its job
    // handle, and that ends the processes in the job.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    // The exe is quoted so that a path with spaces stays one argument; the arguments are appended
    // as given, so the caller quotes those. CreateProcessW may write into this buffer, hence a
    // string that can be changed.
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Handles are inherited in this case alone. Standard input stays null.
    if (standardOutput) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = standardOutput;
        startup.hStdError = standardOutput;
    }
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so nothing it starts can escape the job.
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, standardOutput != nullptr,
                        CREATE_SUSPENDED | creationFlags, nullptr,
                        currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &started)) {
        // Read first, because building the message can make calls that change the last error.
        const DWORD error = GetLastError();
        throw UiDriverError("cannot start " + WideToUtf8(commandLine) + " (error " + std::to_string(error) + ")");
    }
    process_.reset(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    id_ = started.dwProcessId;
    if (!AssignProcessToJobObject(job_.get(), process_.get())) {
        const DWORD error = GetLastError();
        // The process is still suspended and outside the job, so closing the job would not end it,
        // and the destructor does not run when a constructor throws.
        TerminateProcess(process_.get(), 1);
        throw UiDriverError("cannot put the process into its job (error " + std::to_string(error) + ")");
    }
    ResumeThread(thread.get());
}

DrivenProcess::~DrivenProcess()
{
    // Also ends what the program started and left running (a folder window of the shell).
    TerminateJobObject(job_.get(), 1);
    // Termination can finish after the call above has returned. The wait gives the program time to
    // let go of its current folder and files before a caller removes them.
    WaitForSingleObject(process_.get(), 10000);
}

bool DrivenProcess::HasExited() const
{
    // Asks the handle, not the exit code: a program that ends with code 259 would look as if it
    // were still running.
    return WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
}

DWORD DrivenProcess::WaitForExit(DWORD timeoutMs) const
{
    // Fail lists the visible windows, so the error shows, for example, the box that keeps the
    // program open.
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0)
        Fail("the process did not end");
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

std::vector<HWND> DrivenProcess::Windows() const
{
    std::vector<HWND> all;
    EnumWindows(&AddToList, reinterpret_cast<LPARAM>(&all));
    std::vector<HWND> found;
    for (HWND window : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // Compares with the started process alone: windows of programs it launched are not listed,
        // although they belong to the job.
        if (owner == id_ && IsWindowVisible(window))
            found.push_back(window);
    }
    return found;
}

HWND DrivenProcess::Find(const std::wstring& caption) const
{
    // The comparison is exact, letter case included: "warn" and "Warn" are captions of different
    // boxes.
    for (HWND window : Windows())
        if (WindowText(window) == caption)
            return window;
    return nullptr;
}

HWND DrivenProcess::WaitForWindow(const std::wstring& caption, DWORD timeoutMs) const
{
    HWND found = nullptr;
    const bool seen = WaitUntil(
        [&] {
            found = Find(caption);
            return found != nullptr || HasExited();
        },
        timeoutMs);
    // The window decides, not the result of the wait, which is also true when the process ended;
    // that difference picks the message.
    if (found == nullptr)
        Fail(std::string(seen ? "the process ended" : "timed out") + " waiting for window \"" + WideToUtf8(caption) + "\"");
    return found;
}

void DrivenProcess::WaitForWindowGone(HWND window, DWORD timeoutMs) const
{
    // Follows the handle, not the caption, so a second box with the same caption does not prolong
    // the wait. Hidden counts as gone.
    if (!WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs))
        Fail("timed out waiting for \"" + WideToUtf8(WindowText(window)) + "\" to go");
}

MessageBoxView DrivenProcess::WaitForBox(const std::wstring& caption, DWORD timeoutMs) const
{
    HWND box = nullptr;
    // A box is read once its text is in place: the window exists a moment before that.
    WaitUntil(
        [&] {
            box = Find(caption);
            if (box != nullptr && MessageBoxTextControl(box) != nullptr)
                return true;
            // Without this reset, a window whose text never appeared would be taken as found when
            // the wait ends.
            box = nullptr;
            return HasExited();
        },
        timeoutMs);
    if (box == nullptr)
        Fail("waiting for a box \"" + WideToUtf8(caption) + "\"");
    return ReadMessageBox(box);
}

void DrivenProcess::Answer(const MessageBoxView& box, int buttonId, DWORD timeoutMs) const
{
    Click(box.window, buttonId);
    // The box has gone, but the handler that opened it may still be running; WaitUntilReady
    // belongs before the next click on the dialog.
    WaitForWindowGone(box.window, timeoutMs);
}

bool DrivenProcess::IsReady(HWND dialog, const std::vector<int>& controlIds) const
{
    if (!IsWindow(dialog) || !IsWindowVisible(dialog) || !IsWindowEnabled(dialog))
        return false;
    for (int id : controlIds) {
        const HWND control = GetDlgItem(dialog, id);
        if (control == nullptr || !IsWindowEnabled(control))
            return false;
    }
    // The one window counted is the dialog itself, so another open window makes it not ready. The
    // query comes last because it can take up to a second.
    return Windows().size() == 1 && Responds(dialog, 1000);
}

void DrivenProcess::WaitUntilReady(HWND dialog, const std::vector<int>& controlIds, DWORD timeoutMs) const
{
    const auto ready = [&] { return IsReady(dialog, controlIds); };
    // Twice in a row: between two boxes of one handler the dialog is enabled for a moment.
    if (!WaitUntil([&] { return ready() && (Sleep(100), ready()); }, timeoutMs))
        Fail("timed out waiting for \"" + WideToUtf8(WindowText(dialog)) + "\" to be ready");
}

std::wstring DrivenProcess::Describe() const
{
    std::wstring text;
    for (HWND window : Windows()) {
        text += L"\n  window \"" + WindowText(window) + L"\" (" + WindowClass(window) + L")";
        if (HWND textControl = MessageBoxTextControl(window))
            text += L" saying \"" + WindowText(textControl) + L"\"";
    }
    if (text.empty() && HasExited()) {
        // The code tells a refusal or an end the tool chose from a crash (0xC0000005 and the like).
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        wchar_t hex[16] = {};
        std::swprintf(hex, 16, L"0x%08lX", static_cast<unsigned long>(code));
        text = L" (the process has ended with exit code " + std::wstring(hex) + L")";
    } else if (text.empty()) {
        text = L" (no visible window)";
    }
    return text;
}

void DrivenProcess::Fail(const std::string& what) const
{
    throw UiDriverError(what + "; the process shows:" + WideToUtf8(Describe()));
}

std::wstring WindowsPathOfBuildFile(const char* linuxPath)
{
    // The path has to be absolute: "/build/a.exe" becomes "Z:\build\a.exe", while "a.exe" would
    // become "Z:a.exe", relative to the drive's current folder.
    std::wstring path = L"Z:" + Utf8ToWide(linuxPath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}
