// A small program whose windows the UI driver's own tests drive:
//
//   DriverTarget.exe box      a Yes/No box captioned "Warn", No the default; the exit code is the
//                             button pressed (IDYES 6, IDNO 7)
//   DriverTarget.exe dialog   a dialog "Driver Target" with button 1004 "Press", which shows an OK
//                             box "warn" saying "Pressed once" and then reads "Pressed"; Esc
//                             ends the dialog and the exit code is IDCANCEL (2)
#include <windows.h>

#include <cwchar>
#include <vector>

namespace {

constexpr int kPressButton = 1004;

void Append(std::vector<WORD>& words, const wchar_t* text)
{
    do
        words.push_back(static_cast<WORD>(*text));
    while (*text++ != L'\0');
}

void AlignToDword(std::vector<WORD>& words)
{
    if (words.size() % 2 != 0)
        words.push_back(0);
}

template <typename T>
void AppendStruct(std::vector<WORD>& words, const T& value)
{
    const WORD* begin = reinterpret_cast<const WORD*>(&value);
    words.insert(words.end(), begin, begin + sizeof value / sizeof(WORD));
}

// One dialog with one push button, built in memory: no resource compiler needed.
std::vector<WORD> DialogTemplate()
{
    std::vector<WORD> words;
    DLGTEMPLATE dialog{};
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
    dialog.cdit = 1;
    dialog.cx = 160;
    dialog.cy = 60;
    AppendStruct(words, dialog);
    words.push_back(0); // no menu
    words.push_back(0); // the standard dialog class
    Append(words, L"Driver Target");
    words.push_back(9);
    Append(words, L"MS Shell Dlg");

    AlignToDword(words);
    DLGITEMTEMPLATE button{};
    button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    button.x = 50;
    button.y = 20;
    button.cx = 60;
    button.cy = 14;
    button.id = kPressButton;
    AppendStruct(words, button);
    words.push_back(0xFFFF);
    words.push_back(0x0080); // the button class
    Append(words, L"Press");
    words.push_back(0); // no creation data
    return words;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case kPressButton:
        MessageBoxW(dialog, L"Pressed once", L"warn", MB_OK | MB_ICONEXCLAMATION);
        SetDlgItemTextW(dialog, kPressButton, L"Pressed");
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    if (std::wcscmp(commandLine, L"box") == 0)
        return MessageBoxW(nullptr, L"Continue?", L"Warn", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (std::wcscmp(commandLine, L"dialog") == 0) {
        const std::vector<WORD> dialogTemplate = DialogTemplate();
        return static_cast<int>(DialogBoxIndirectParamW(instance, reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()),
                                                        nullptr, DialogProc, 0));
    }
    return 100;
}
