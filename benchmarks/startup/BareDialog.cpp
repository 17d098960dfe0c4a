// What the tool's start is measured against: the tool's own dialog template, manifest and icon,
// shown by a program that does nothing else. With --exit it ends at once, before any window: the
// cost of starting a process at all; with --libraries it loads the system libraries the tool
// imports beyond this program's and then ends: what they add to a start. With --installer it asks
// Windows Installer for the editor, as the tool must before its dialog, and then shows the dialog:
// the least a start of the tool can cost.
#include "app/resource.h"
#include "product/ProductConstants.h"

#include <windows.h>
#include <msi.h>

#include <cwchar>
#include <initializer_list>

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
    if (std::wcsstr(arguments, L"--libraries") != nullptr) {
        for (const wchar_t* library : {L"advapi32.dll", L"comctl32.dll", L"gdi32.dll", L"msi.dll", L"ole32.dll", L"shell32.dll"})
            if (::LoadLibraryW(library) == nullptr)
                return 1;
        return 0;
    }
    if (std::wcsstr(arguments, L"--installer") != nullptr) {
        wchar_t productCode[39] = {};
        if (::MsiEnumRelatedProductsW(ProductConstants::EditorUpgradeCode, 0, 0, productCode) != ERROR_SUCCESS)
            return 1;
    }
    return static_cast<int>(::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_KELVOINFOCOLLECTTOOL_MFC_DIALOG), nullptr,
                                              &BareDialogProc, 0));
}
