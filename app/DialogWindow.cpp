/*
 * Binds a C++ object to a Win32 dialog. DoModal and CreateModeless pass the object's address
 * through the creation parameter; WM_INITDIALOG stores it in DWLP_USER, and from then on the
 * static procedure finds the object there for each message. hwnd_ and that slot are set together
 * and both cleared on WM_NCDESTROY, and modal_ decides how EndWith closes the window.
 */
#include "app/DialogWindow.h"

namespace {
HINSTANCE ModuleInstance()
{
    return ::GetModuleHandleW(nullptr); // the dialogs live in the program's own resources
}
} // namespace

DialogWindow::~DialogWindow()
{
    if (hwnd_)
        ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
}

INT_PTR DialogWindow::DoModal(HWND parent)
{
    // Set before the call, since messages already arrive inside it and a handler may call EndWith.
    modal_ = true;
    return ::DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(templateId_), parent, &StaticDialogProc,
                             reinterpret_cast<LPARAM>(this));
}

HWND DialogWindow::CreateModeless(HWND parent)
{
    modal_ = false;
    return ::CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(templateId_), parent, &StaticDialogProc,
                                reinterpret_cast<LPARAM>(this));
}

void DialogWindow::EndWith(INT_PTR result)
{
    if (!hwnd_)
        return;
    if (modal_)
        ::EndDialog(hwnd_, result);
    else
        ::PostMessageW(hwnd_, DestroyModelessMessage, 0, 0);
}

INT_PTR CALLBACK DialogWindow::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogWindow* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<DialogWindow*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->hwnd_ = window;
    } else {
        self = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
    }
    if (!self)
        return FALSE; // messages before WM_INITDIALOG (WM_SETFONT) take the default handling
    if (message == DestroyModelessMessage && !self->modal_) {
        ::DestroyWindow(window);
        return TRUE;
    }

    INT_PTR result = FALSE;
    try {
        result = self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        try {
            self->OnHandlerException(std::current_exception());
        } catch (...) {
            // Reporting failed too (no memory): the message is dropped rather than ending the process.
        }
        result = TRUE;
    }
    // Comes after HandleMessage so the handler still has hwnd_ for this last message. self is used
    // here after the handler returns, so a handler must not delete the object.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}
