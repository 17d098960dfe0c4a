// What the tool's start is measured against: the tool's own dialog template, manifest and icon,
// shown by a program that does nothing else. With --exit it ends at once, before any window: the
// cost of starting a process at all.
#include "app/resource.h"

#include <windows.h>

#include <cwchar>

namespace {

INT_PTR CALLBACK BareDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        ::SetWindowTextW(dialog, L"Bare dialog");
        return TRUE;
    case WM_CLOSE:
        ::EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL)
            ::EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int)
{
    if (std::wcsstr(arguments, L"--exit") != nullptr)
        return 0;
    return static_cast<int>(::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_KELVOINFOCOLLECTTOOL_MFC_DIALOG), nullptr,
                                              &BareDialogProc, 0));
}
