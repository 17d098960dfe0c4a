#pragma once
#include "app/DialogWindow.h"

// The About box (dialog 100): the program's name, version and purpose; OK or Esc close it.
class CAboutDlg : public DialogWindow {
public:
    CAboutDlg();

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnHandlerException(const std::exception_ptr&) override {}
};
