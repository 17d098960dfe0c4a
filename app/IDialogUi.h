#pragma once
#include <windows.h>

#include <optional>
#include <string>

// Everything the application and its dialog do that blocks on the user or leaves the process:
// message boxes, the folder picker, the shell's "open" and the quit request. The program uses
// DialogUi (the Win32 calls); tests put a recording double with scripted answers in its place.
class IDialogUi {
public:
    virtual ~IDialogUi() = default;

    // A modal message box; type carries the MB_ icon, buttons and default button. Returns the
    // button chosen (IDOK, IDYES, IDNO). owner may be null (the start-up's boxes).
    virtual int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) = 0;

    // The folder picker, opened at initialFolder; the chosen folder, or nothing when cancelled.
    virtual std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& initialFolder) = 0;

    // The shell's "open" verb on path with the normal show state; the shell's result, a value
    // of 32 or less meaning failure.
    virtual int OpenInShell(HWND owner, const std::wstring& path) = 0;

    // Asks the program to end with exitCode (the quit message); the dialog ends itself.
    virtual void PostQuit(int exitCode) = 0;

    IDialogUi() = default;
    IDialogUi(const IDialogUi&) = delete;
    IDialogUi& operator=(const IDialogUi&) = delete;
};
