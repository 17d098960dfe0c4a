/*
 * A plain dialog that OK and Cancel end with their own id as the result; other commands get the
 * default handling.
 */
#include "app/AboutDlg.h"

#include "app/resource.h"

CAboutDlg::CAboutDlg() : DialogWindow(IDD_ABOUTBOX) {}

INT_PTR CAboutDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndWith(LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}
