/*
 * Passes each request of the dialog code straight to Win32: a message box, the folder picker,
 * opening a path in the shell and quitting the message loop. Only PickFolder takes several steps,
 * and an empty result from it covers both a cancel and a failure on the way.
 */
#include "app/DialogUi.h"

#include "core/UniqueCom.h"

#include <shellapi.h>
#include <shobjidl.h>

int DialogUi::ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

std::optional<std::wstring> DialogUi::PickFolder(HWND owner, const std::wstring& initialFolder)
{
    // COM is the program's thread's, initialised once at its start.
    UniqueComPtr<IFileOpenDialog> picker;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  picker.putVoid())))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    // Added to the picker's own options; FOS_FORCEFILESYSTEM keeps the choice to items with a file
    // system path, which the SIGDN_FILESYSPATH request below needs.
    if (SUCCEEDED(picker->GetOptions(&options)))
        picker->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    // The start folder is a convenience: one that can't be parsed, for instance because it doesn't
    // exist, is passed over.
    if (!initialFolder.empty()) {
        UniqueComPtr<IShellItem> start;
        if (SUCCEEDED(::SHCreateItemFromParsingName(initialFolder.c_str(), nullptr, IID_IShellItem, start.putVoid())))
            picker->SetFolder(start.get());
    }
    if (FAILED(picker->Show(owner)))
        return std::nullopt; // cancelled, or the picker could not be shown
    UniqueComPtr<IShellItem> chosen;
    if (FAILED(picker->GetResult(chosen.put())))
        return std::nullopt;
    UniqueCoTaskMem<wchar_t> path;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, path.put())) || !path.get())
        return std::nullopt;
    return std::wstring(path.get());
}

int DialogUi::OpenInShell(HWND owner, const std::wstring& path)
{
    const HINSTANCE result = ::ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

void DialogUi::PostQuit(int exitCode)
{
    ::PostQuitMessage(exitCode);
}
