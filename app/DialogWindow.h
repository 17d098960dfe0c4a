#pragma once
#include <windows.h>

#include <exception>

// Base of the tool's dialogs, straight on the Win32 dialog functions. The static procedure keeps
// `this` in the window from WM_INITDIALOG on and hands every message to HandleMessage, whose
// switch only routes to the derived class's handlers.
class DialogWindow {
public:
    explicit DialogWindow(int templateId) : templateId_(templateId) {}
    // A window that outlives its object takes the default handling from then on.
    virtual ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Runs the dialog modally; returns the value its end was given, -1 when it could not be made.
    INT_PTR DoModal(HWND parent = nullptr);
    // Creates the dialog without a loop of its own (the caller pumps messages); null on failure.
    HWND CreateModeless(HWND parent = nullptr);

    HWND GetSafeHwnd() const noexcept { return hwnd_; }

protected:
    // Returns TRUE when the message was handled, FALSE for the default dialog handling.
    virtual INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // A handler threw: nothing may cross the window procedure. The message counts as handled.
    virtual void OnHandlerException(const std::exception_ptr& error) = 0;

    // Ends the dialog: EndDialog for a modal one; a modeless one is destroyed once the message
    // being handled is done (as EndDialog would let it finish).
    void EndWith(INT_PTR result);

    HWND hwnd_ = nullptr;

private:
    // Posted by EndWith to a modeless dialog.
    static constexpr UINT DestroyModelessMessage = WM_APP + 0x3F0;

    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    int templateId_;
    bool modal_ = false;
};
