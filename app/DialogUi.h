#pragma once
#include "app/IDialogUi.h"

// The real boxes, picker, shell and quit request, straight on the Win32 API.
class DialogUi : public IDialogUi {
public:
    int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) override;
    std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& initialFolder) override;
    int OpenInShell(HWND owner, const std::wstring& path) override;
    void PostQuit(int exitCode) override;
};
