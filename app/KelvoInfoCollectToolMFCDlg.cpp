/*
 * Routes the main window's messages to handlers and turns the outcome of a logging run into boxes,
 * log lines and a quit code. Initialisation opens the run, switches logging on and then fills in
 * the help text and the check box; a refused run asks to quit instead. While busy is set, commands
 * are swallowed and a wish to end is kept in endAskedWhileBusy, which RunLongStep posts again as a
 * message after the work. Boxes for results and questions go through OnWindowThread, so they can
 * be asked for from a worker thread too.
 */
#include "app/KelvoInfoCollectToolMFCDlg.h"

#include "app/AboutDlg.h"
#include "app/resource.h"
#include "core/ExceptionText.h"
#include "core/FileSystem.h"
#include "core/ToolLog.h"
#include "logs/HiddenUserName.h"
#include "logs/OutputFolder.h"

#include <windowsx.h>

namespace {

const COLORREF BackgroundColour = RGB(250, 250, 250);

// The help text of edit 1006: seven lines, no line end after the last.
const wchar_t HelpText[] =
    L"Step1: Open the tool, and it will automatically activate debug mode.\r\n"
    L"Step2: If logs of login, update, start page or preview are required, tick the option below to enable those "
    L"component logs.\r\n"
    L"Step3: Click <Clear logs> to clear the logs\r\n"
    L"Step4: Open Kelvo PDF Editor and reproduce the issue.\r\n"
    L"Step5: Click <Collect Logs> to collect logs.(Please do not close the Editor during execution)\r\n"
    L"Step6: Close the tool, which will deactivate debug mode automatically.\r\n"
    L"Step7: Send us the collected logs.";

// Tells edits from real statics, because a read-only or disabled edit also sends
// WM_CTLCOLORSTATIC. The class name is compared without regard to case.
bool IsEditControl(HWND control)
{
    // Stays an empty string if the name cannot be read, which then counts as not an edit. A longer
    // class name is cut to 15 characters and cannot match either.
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, 16);
    return ::lstrcmpiW(className, L"Edit") == 0;
}

// BeginPaint and EndPaint as one scope.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
    ~PaintScope() { ::EndPaint(window_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND window_;
    // Must stay declared before dc_: members are initialised in declaration order, and zeroing
    // this one later would wipe what BeginPaint wrote and EndPaint needs.
    PAINTSTRUCT paint_{};
    HDC dc_;
};

} // namespace

CKelvoInfoCollectToolMFCDlg::CKelvoInfoCollectToolMFCDlg(std::unique_ptr<IDialogUi> dialogUi,
                                                         ProductRegInfoFactory productRegInfoFactory)
    : DialogWindow(IDD_KELVOINFOCOLLECTTOOL_MFC_DIALOG),
      ui(std::move(dialogUi)),
      run(*this, std::move(productRegInfoFactory))
{
    // A shared icon of the program's resources: the system owns it.
    icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CKelvoInfoCollectToolMFCDlg::~CKelvoInfoCollectToolMFCDlg() = default;

// TRUE means handled and FALSE leaves the message to the default handling. The colour and drag
// icon messages differ: their result is the brush or icon handle itself.
INT_PTR CKelvoInfoCollectToolMFCDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_SYSCOMMAND:
        // The system uses the low four bits of a WM_SYSCOMMAND id for itself, so they are masked
        // off before comparing: 0x0013 counts as 0x0010.
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            OnSysCommand(static_cast<UINT>(wParam), lParam);
            return TRUE;
        }
        return FALSE; // the system's own commands (close goes on to WM_CLOSE)
    case WM_PAINT:
        // Only a minimised window is drawn by hand, with its icon; otherwise the default handling
        // paints.
        if (!::IsIconic(hwnd_))
            return FALSE;
        OnPaint();
        return TRUE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_CTLCOLORDLG:
        // Without a brush this is null, the same as FALSE, and the dialog keeps its default
        // background.
        return reinterpret_cast<INT_PTR>(backgroundBrush.get());
    case WM_CTLCOLORSTATIC:
        // Edits keep the system's colours, so they stand out from the dialog's background.
        if (!backgroundBrush || IsEditControl(reinterpret_cast<HWND>(lParam)))
            return FALSE;
        ::SetBkColor(reinterpret_cast<HDC>(wParam), BackgroundColour);
        return reinterpret_cast<INT_PTR>(backgroundBrush.get());
    case WM_COMMAND:
        if (busy) {
            // Clicks and Enter are dropped while a unit of work runs; Esc ends the dialog after it.
            if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED)
                endAskedWhileBusy = IDCANCEL;
            return TRUE;
        }
        // BN_CLICKED is 0, which is also the notification code of the IDOK and IDCANCEL commands
        // sent for Enter and Esc, so those keys pass this test just as clicks do.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK: OnCollectLogs(); return TRUE;
        case IDC_BUTTON_BROWSE: OnBrowse(); return TRUE;
        case IDC_BUTTON_OPEN_FOLDER: OnOpenFolder(); return TRUE;
        case IDC_BUTTON_CLEAR_LOGS: OnClearLogs(); return TRUE;
        case IDC_CHECK_COMPONENT_LOGS: OnComponentLogsCheck(); return TRUE;
        case IDC_BUTTON_DATA_MASKING: OnDataMasking(); return TRUE;
        case IDCANCEL: EndWith(IDCANCEL); return TRUE; // Esc ends the dialog; OnDestroy switches off
        }
        return FALSE;
    case WM_CLOSE:
        // A close and an Esc share one variable, so the later of the two decides how the dialog
        // ends.
        if (busy)
            endAskedWhileBusy = WM_CLOSE; // carried out once the unit of work has ended
        else
            OnClose();
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    case WM_ENDSESSION:
        // wParam is FALSE when the session end was called off after all, so the handler must be
        // told which it is.
        OnEndSession(wParam != FALSE);
        return TRUE;
    case RunTaskMessage:
        // lParam points to a WindowTask on the sending thread's stack; it stays valid because
        // SendMessageW blocks the sender until this returns.
        RunSentTask(lParam);
        return TRUE;
    case ProgressMessage:
        // Posted rather than sent, so it can arrive after its unit of work has ended; OnProgress
        // does nothing when no progress is shown.
        OnProgress(wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

void CKelvoInfoCollectToolMFCDlg::OnHandlerException(const std::exception_ptr& error)
{
    // The user sees one failure box whatever it was; the log says what it really was.
    LogLine(LogLevel::Error) << HideUserName(FailedWorkLine(error), run.UserName());
    ShowResultMessage(L"Operation failure.", FileSystemError);
}

BOOL CKelvoInfoCollectToolMFCDlg::OnInitDialog()
{
    const ToolLogOperation operation;
    wchar_t aboutText[128] = {};
    // If the string cannot be loaded, the separator is left out along with the menu entry.
    if (::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, aboutText, 128) > 0) {
        // FALSE asks for this window's own copy of the system menu, which may be changed without
        // touching other windows.
        if (HMENU systemMenu = ::GetSystemMenu(hwnd_, FALSE)) {
            ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    ::SetWindowTextW(hwnd_, L"Kelvo Info Collect Tool");
    SetDialogBackground();

    ContinueInitDialog();
    // TRUE lets the dialog manager set the initial focus. It is returned after a quit request as
    // well, since the quit is already under way by then.
    return TRUE;
}

void CKelvoInfoCollectToolMFCDlg::SetDialogBackground()
{
    // Replacing the brush frees an earlier one; the window is then invalidated with erasing so
    // that the new colour shows.
    backgroundBrush.reset(::CreateSolidBrush(BackgroundColour));
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CKelvoInfoCollectToolMFCDlg::ContinueInitDialog()
{
    const std::wstring defaultOutputFolder = DefaultOutputFolder();
    ::SetDlgItemTextW(hwnd_, IDC_EDIT_SAVE_PATH, defaultOutputFolder.c_str());
    savePath = defaultOutputFolder;
    run.SetFace("dialog", {});
    // Has to succeed before SwitchOn: both refusal branches below return with no logging switched
    // on by this dialog and the help text unset.
    const RunRefusal refused = run.Open(defaultOutputFolder);
    // The missing product gets its own box and exit code 0; other refusals end with -1 and no box
    // from here.
    if (refused == RunRefusal::NoProduct) {
        ShowWarningBox(RefusalText(refused));
        PostQuitRequest(0);
        return;
    }
    if (refused != RunRefusal::None) {
        PostQuitRequest(-1);
        return;
    }
    run.SwitchOn();

    ::SetDlgItemTextW(hwnd_, IDC_EDIT_HELP, HelpText);
    LogFileManager& files = run.Session().Files();
    // One check box stands for two switches, so update on with preview off shows as unchecked.
    const bool bothOn = files.IsUpdateLogOn() && files.IsPreviewLogOn();
    ::CheckDlgButton(hwnd_, IDC_CHECK_COMPONENT_LOGS, bothOn ? BST_CHECKED : BST_UNCHECKED);
}

void CKelvoInfoCollectToolMFCDlg::OnSysCommand(UINT id, LPARAM)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal(hwnd_);
    }
}

void CKelvoInfoCollectToolMFCDlg::OnPaint()
{
    // Lives to the end of the method, so EndPaint comes after the drawing and marks the area as
    // painted.
    const PaintScope paint(hwnd_);
    ::SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paint.dc()), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // Adding 1 rounds a half pixel up: a client width of 99 with an icon of 32 gives 68 / 2 = 34
    // where the exact middle is 33.5.
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    ::DrawIcon(paint.dc(), x, y, icon);
}

HCURSOR CKelvoInfoCollectToolMFCDlg::OnQueryDragIcon()
{
    // Win32 lets icon and cursor handles stand in for each other, so the cast needs no conversion.
    return static_cast<HCURSOR>(icon);
}

// Shows the box first and logs the same text once the user has closed it. Result shows the box
// alone, without this log line.
void CKelvoInfoCollectToolMFCDlg::ShowResultMessage(const std::wstring& text, ErrorCode code)
{
    const ToolLogOperation operation;
    ShowResultBox(text, code);
    LogLine(LogLevel::Error) << ResultMessageText(text, code);
}

void CKelvoInfoCollectToolMFCDlg::ShowResultBox(const std::wstring& text, ErrorCode code)
{
    // Capturing by reference is sound because OnWindowThread returns only when the task is over;
    // what the task throws is thrown again in the calling thread.
    OnWindowThread([&] { ui->ShowMessageBox(hwnd_, ResultMessageText(text, code), L"warn", MB_ICONWARNING | MB_OK); });
}

int CKelvoInfoCollectToolMFCDlg::AskYesNo(const std::wstring& text)
{
    // Stays IDNO if the task cannot be delivered because the window is gone, so a question never
    // put counts as refused. The second button is the default, which makes a plain Enter a no as
    // well.
    int answer = IDNO;
    OnWindowThread([&] { answer = ui->ShowMessageBox(hwnd_, text, L"Warn", MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2); });
    return answer;
}

void CKelvoInfoCollectToolMFCDlg::ShowWarningBox(const std::wstring& text)
{
    OnWindowThread([&] { ui->ShowMessageBox(hwnd_, text, L"warn", MB_ICONWARNING | MB_OK); });
}

void CKelvoInfoCollectToolMFCDlg::StepBegins(RunStep step, const std::wstring&)
{
    if (step != RunStep::Collected)
        return;
    // The button reads as usual again before the box says the collection is done.
    ::SetDlgItemTextW(hwnd_, IDOK, L"Collect logs");
    ShowResultMessage(L"Collect logs success", Success);
}

void CKelvoInfoCollectToolMFCDlg::Result(const std::wstring& text, ErrorCode code)
{
    ShowResultBox(text, code);
}

void CKelvoInfoCollectToolMFCDlg::SwitchesWereOn(const std::wstring& names)
{
    // An empty list means no switch was on beforehand, and the user is told nothing.
    if (!names.empty())
        ShowResultMessage(names + L" log switch will be turned off. Please use this tool to automatically turn on the "
                                  L"log switch for collecting logs in the future.",
                          Success);
}

void CKelvoInfoCollectToolMFCDlg::PostQuitRequest(int code)
{
    // Kept beside the posted message because InitInstance reads it through QuitCode() after
    // DoModal has returned, to set the process's exit code.
    quitCode = code;
    ui->PostQuit(code);
    EndWith(code);
}

std::wstring CKelvoInfoCollectToolMFCDlg::SaveFolderText() const
{
    const HWND edit = ::GetDlgItem(hwnd_, IDC_EDIT_SAVE_PATH);
    // The extra character holds the terminating null that GetWindowTextW writes.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    // Cuts the buffer to what was really copied: "C:\Logs" takes 8 characters of buffer and ends
    // as 7. An empty edit, or none at all, gives an empty string.
    text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}
