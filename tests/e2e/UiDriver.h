#pragma once
#include "core/UniqueHandle.h"

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Drives another process's windows as a person would: finds its top-level windows by caption,
// reads message boxes, clicks buttons and waits for windows and for the process to end. Every
// wait is on a condition with a time-out; a wait that times out throws UiDriverError naming what
// the process showed at that moment.

// Generous: the machine that runs the tests is small and busy.
constexpr DWORD kUiTimeoutMs = 60000;

class UiDriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Polls condition every few milliseconds until it holds; false when timeoutMs passed first.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kUiTimeoutMs);

// The text a window holds (its caption, or a control's label), read without sending it a message,
// so it works while the window's thread is busy.
std::wstring WindowText(HWND window);
std::wstring WindowClass(HWND window);
// Every child window of parent, at any depth.
std::vector<HWND> ChildrenOf(HWND parent);
// The text of a control that keeps its own text (an edit box), asked from its thread; empty when
// the thread does not answer within a few seconds.
std::wstring ControlText(HWND control);

// A visible button of a box or dialog as a person sees it.
struct ButtonView {
    HWND window = nullptr;
    int id = 0;
    std::wstring text;
    bool enabled = false;
};

// A message box of another process: its caption, its text (the static control 0xFFFF) and its
// visible buttons in the order of their ids.
struct MessageBoxView {
    HWND window = nullptr;
    std::wstring caption;
    std::wstring text;
    std::vector<ButtonView> buttons;

    // The id of the button that Enter presses, 0 when the box has none.
    int defaultButton = 0;

    // "OK", "Yes|No": the buttons' texts without their '&' marks, joined with '|'.
    std::wstring ButtonTexts() const;
};

// Reads a window as a message box; throws UiDriverError when it has no text control.
MessageBoxView ReadMessageBox(HWND box);

// Clicks a visible, enabled child button of a window as the mouse would (BM_CLICK, posted: the
// click runs on the window's own thread, and this call does not wait for what it starts). Throws
// UiDriverError when the button is missing, hidden or disabled: a person could not click it.
void Click(HWND parent, int buttonId);
// Posts a key press (down and up) to a window, as the keyboard would deliver it.
void PressKey(HWND window, UINT virtualKey);
// Asks a window to close as its title-bar close button does (WM_SYSCOMMAND SC_CLOSE).
void RequestClose(HWND window);

bool IsChecked(HWND parent, int checkBoxId);

// True when the window's thread handles messages again within timeoutMs (its message loop runs).
bool Responds(HWND window, DWORD timeoutMs = 5000);

// A program started for driving, in a job that ends it and everything it started (the shell's
// folder window, the registry tool) when the object goes, whatever state a failed test left.
class DrivenProcess {
public:
    // standardOutput: an inheritable handle that becomes the process's standard output and error
    // (redirected, as a script or a deployment tool starts it); null for none. creationFlags are
    // CreateProcessW's (DETACHED_PROCESS: no console).
    DrivenProcess(const std::wstring& exe, const std::wstring& arguments, const std::wstring& currentFolder,
                  HANDLE standardOutput = nullptr, DWORD creationFlags = 0);
    ~DrivenProcess();
    DrivenProcess(const DrivenProcess&) = delete;
    DrivenProcess& operator=(const DrivenProcess&) = delete;

    DWORD id() const { return id_; }
    bool HasExited() const;
    // Waits for the process to end; throws UiDriverError on time-out.
    DWORD WaitForExit(DWORD timeoutMs = kUiTimeoutMs) const;

    // Top-level windows of the process, visible ones only (a person sees no other).
    std::vector<HWND> Windows() const;
    // The visible top-level window with exactly this caption, or null.
    HWND Find(const std::wstring& caption) const;
    // Waits for a visible top-level window with this caption; throws UiDriverError when the
    // process ends first or the time-out passes.
    HWND WaitForWindow(const std::wstring& caption, DWORD timeoutMs = kUiTimeoutMs) const;
    // Waits until no visible window has this caption any more.
    void WaitForWindowGone(HWND window, DWORD timeoutMs = kUiTimeoutMs) const;
    // Waits for a message box with this caption and reads it.
    MessageBoxView WaitForBox(const std::wstring& caption, DWORD timeoutMs = kUiTimeoutMs) const;
    // Clicks a box's button by id and waits until the box has gone.
    void Answer(const MessageBoxView& box, int buttonId, DWORD timeoutMs = kUiTimeoutMs) const;

    // The dialog is ready for a click: visible, enabled (no box of its own open), its controls
    // enabled, no other window of the process shown and its thread handling messages.
    bool IsReady(HWND dialog, const std::vector<int>& controlIds) const;
    // Waits until the dialog is ready; throws on time-out.
    void WaitUntilReady(HWND dialog, const std::vector<int>& controlIds, DWORD timeoutMs = kUiTimeoutMs) const;

    // What the process shows now: each visible window's caption and, for a box, its text.
    std::wstring Describe() const;

private:
    [[noreturn]] void Fail(const std::string& what) const;

    UniqueKernelHandle job_;
    UniqueKernelHandle process_;
    DWORD id_ = 0;
};

// A Linux path of the build (as CMake passes it) in the form Wine shows it: on drive Z:.
std::wstring WindowsPathOfBuildFile(const char* linuxPath);
