/*
 * Runs the tool's main dialog: HandleMessage sorts the window's messages to the handlers below,
 * and the button handlers turn clicks into tasks for the run. Opening the dialog opens the run and
 * switches logging on; destroying it ends the run. Collecting, clearing and masking go through
 * RunUnit, which blocks the click's handler while longStep still handles messages, so
 * HandleMessage is entered again during a unit and has to check longStep.IsRunning(). Boxes raised
 * by a unit's worker come back to this thread through the observer and uiTasks.
 */
#include "app/dialog/KelvoInfoCollectToolMFCDlg.h"

#include "app/AboutDlg.h"
#include "app/resource.h"
#include "core/ExceptionText.h"
#include "core/FileSystem.h"
#include "core/ToolLog.h"
#include "logs/OutputFolder.h"

#include <windowsx.h>

#include <array>

namespace {

// Used both for the dialog's brush and for the text background of static controls, so that labels
// show no patches of another colour.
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

// Edit controls that are read-only or disabled also send WM_CTLCOLORSTATIC, and this tells them
// from labels. If the class name cannot be read, the buffer stays empty and the answer is false.
bool IsEditControl(HWND control)
{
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
    // Must stay declared before dc_: members are initialised in this order, and BeginPaint fills
    // paint_ while dc_ is being initialised. The other way round, the braces would wipe what
    // EndPaint needs.
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// The buttons and the check box are disabled while a unit runs; each gets back the state it had,
// and the focus goes back where it was.
class ControlsDisabled {
public:
    // The focus is noted before the loop, since disabling the controls can take it away from the
    // one that has it.
    explicit ControlsDisabled(HWND dialog) : dialog_(dialog), focus_(::GetFocus())
    {
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            const HWND control = ::GetDlgItem(dialog_, ids_[i]);
            // A control the dialog does not have counts as disabled, so the destructor leaves it
            // alone.
            wasEnabled_[i] = control && ::IsWindowEnabled(control);
            if (control)
                ::EnableWindow(control, FALSE);
        }
    }
    ~ControlsDisabled()
    {
        for (std::size_t i = 0; i < ids_.size(); ++i)
            if (wasEnabled_[i])
                ::EnableWindow(::GetDlgItem(dialog_, ids_[i]), TRUE);
        // Comes after the loop because a disabled control cannot take the focus. The checks skip a
        // window that has gone, lies outside the dialog or is still disabled.
        if (focus_ && ::IsChild(dialog_, focus_) && ::IsWindowEnabled(focus_))
            ::SetFocus(focus_);
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    // wasEnabled_ is matched to this list by index, so a control added here needs both array sizes
    // raised.
    static constexpr std::array<int, 6> ids_{IDOK,
                                             IDC_BUTTON_BROWSE,
                                             IDC_BUTTON_OPEN_FOLDER,
                                             IDC_BUTTON_CLEAR_LOGS,
                                             IDC_CHECK_COMPONENT_LOGS,
                                             IDC_BUTTON_DATA_MASKING};
    HWND dialog_;
    HWND focus_;
    std::array<bool, 6> wasEnabled_{};
};

} // namespace

// Relies on the order of the members in the class: observer is built from *ui, and run from
// observer, so ui has to be declared first and run after both. The window does not exist yet,
// which is why the helpers are given hwnd_ before it has a value.
CKelvoInfoCollectToolMFCDlg::CKelvoInfoCollectToolMFCDlg(std::unique_ptr<IDialogUi> dialogUi,
                                                         ProductRegInfoFactory productRegInfoFactory)
    : DialogWindow(IDD_KELVOINFOCOLLECTTOOL_MFC_DIALOG),
      ui(std::move(dialogUi)),
      run(observer, std::move(productRegInfoFactory), RunningUserProfile())
{
    // A shared icon of the program's resources: the system owns it.
    icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CKelvoInfoCollectToolMFCDlg::~CKelvoInfoCollectToolMFCDlg() = default;

INT_PTR CKelvoInfoCollectToolMFCDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command for itself, so they are masked off
        // before comparing.
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            OnSysCommand(static_cast<UINT>(wParam), lParam);
            return TRUE;
        }
        return FALSE; // the system's own commands (close goes on to WM_CLOSE)
    case WM_PAINT:
        // Only the minimised window is drawn here; otherwise FALSE leaves the painting to the
        // dialog's default handling.
        if (!::IsIconic(hwnd_))
            return FALSE;
        OnPaint();
        return TRUE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_CTLCOLORDLG:
        // Without a brush this returns 0, which gives the default background.
        return reinterpret_cast<INT_PTR>(backgroundBrush.get());
    case WM_CTLCOLORSTATIC:
        // Edit controls keep their usual colours.
        if (!backgroundBrush || IsEditControl(reinterpret_cast<HWND>(lParam)))
            return FALSE;
        ::SetBkColor(reinterpret_cast<HDC>(wParam), BackgroundColour);
        return reinterpret_cast<INT_PTR>(backgroundBrush.get());
    case WM_COMMAND:
        // Dropping commands here keeps a second unit from starting inside the first. LongStep
        // remembers one end request, so a later one replaces an earlier one.
        if (longStep.IsRunning()) {
            // Clicks and Enter are dropped while a unit of work runs; Esc ends the dialog after it.
            if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED)
                longStep.HoldEndRequest(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
            return TRUE;
        }
        // Commands from Enter and Esc carry 0 here, which equals BN_CLICKED, and so pass.
        // Notifications such as an edit's EN_CHANGE do not.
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
        if (longStep.IsRunning())
            longStep.HoldEndRequest(WM_CLOSE, 0); // carried out once the unit of work has ended
        else
            OnClose();
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    case WM_ENDSESSION:
        // wParam is FALSE when the session is not ending after all.
        OnEndSession(wParam != FALSE);
        return TRUE;
    }
    // Messages without a case above are offered to the task queue, which is how a worker's boxes
    // and progress get to run on this thread.
    return uiTasks.HandleMessage(message, lParam) ? TRUE : FALSE;
}

// The cause is logged before the box opens; ShowResultMessage then adds a line of its own with the
// text the user saw.
void CKelvoInfoCollectToolMFCDlg::OnHandlerException(const std::exception_ptr& error)
{
    // The user sees one failure box whatever it was; the log says what it really was.
    LogLine(LogLevel::Error) << FailedWorkLine(error);
    ShowResultMessage(L"Operation failure.", FileSystemError);
}

BOOL CKelvoInfoCollectToolMFCDlg::OnInitDialog()
{
    const ToolLogOperation operation;
    wchar_t aboutText[128] = {};
    // A result of 0 means there is no such string, and the menu is then left without the About
    // entry.
    if (::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, aboutText, 128) > 0) {
        // FALSE asks for this window's own copy of the system menu, which may be changed; TRUE
        // would reset it.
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
    return TRUE;
}

void CKelvoInfoCollectToolMFCDlg::SetDialogBackground()
{
    backgroundBrush.reset(::CreateSolidBrush(BackgroundColour));
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CKelvoInfoCollectToolMFCDlg::ContinueInitDialog()
{
    const std::wstring& defaultOutputFolder = run.DefaultOutput();
    ::SetDlgItemTextW(hwnd_, IDC_EDIT_SAVE_PATH, defaultOutputFolder.c_str());
    // Kept in step with the edit's text: the folder picker starts from savePath, while the buttons
    // read the edit.
    savePath = defaultOutputFolder;
    run.SetFace("dialog", {});
    const RunRefusal refused = run.Open(defaultOutputFolder);
    // A missing product is the one refusal explained here by a box, and it quits with 0. The
    // others quit with -1 and no box.
    if (refused == RunRefusal::NoProduct) {
        ShowWarningBox(RefusalText(refused));
        PostQuitRequest(0);
        return;
    }
    if (refused != RunRefusal::None) {
        PostQuitRequest(-1);
        return;
    }
    // Reached only when Open refused nothing; the session is used from here on.
    run.Run(SwitchOnTask());

    ::SetDlgItemTextW(hwnd_, IDC_EDIT_HELP, HelpText);
    LogFileManager& files = run.Session().Files();
    // One check box stands for two switches, so it is ticked only if both are on: update on with
    // preview off shows it unticked.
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
    // BeginPaint marks the area as drawn. Without it Windows would go on sending WM_PAINT.
    const PaintScope paint(hwnd_);
    ::SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paint.dc()), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // Centres the icon, with the 1 rounding an odd remainder up: a client width of 41 and an icon
    // width of 32 leave 9, and (9 + 1) / 2 puts it at 5.
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    ::DrawIcon(paint.dc(), x, y, icon);
}

HCURSOR CKelvoInfoCollectToolMFCDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(icon);
}

void CKelvoInfoCollectToolMFCDlg::ShowResultMessage(const std::wstring& text, ErrorCode code)
{
    observer.ShowResultMessage(text, code);
}

int CKelvoInfoCollectToolMFCDlg::AskYesNo(const std::wstring& text)
{
    return observer.AskYesNo(text);
}

void CKelvoInfoCollectToolMFCDlg::ShowWarningBox(const std::wstring& text)
{
    observer.ShowWarningBox(text);
}

// The code is kept for QuitCode(), passed on as the quit request and used to end the dialog.
void CKelvoInfoCollectToolMFCDlg::PostQuitRequest(int code)
{
    quitCode = code;
    ui->PostQuit(code);
    EndWith(code);
}

std::wstring CKelvoInfoCollectToolMFCDlg::SaveFolderText() const
{
    const HWND edit = ::GetDlgItem(hwnd_, IDC_EDIT_SAVE_PATH);
    // One more than the text's length leaves room for the terminating null, which GetWindowTextW
    // writes but does not count. Five characters give a buffer of six, cut back to five below; an
    // empty edit gives an empty string.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

// An empty result means the user has already been told, so callers just return.
std::wstring CKelvoInfoCollectToolMFCDlg::SaveFolderOrAskForOne()
{
    std::wstring folder = SaveFolderText();
    if (folder.empty())
        ShowResultMessage(L"Please select Folder", Success);
    return folder;
}

void CKelvoInfoCollectToolMFCDlg::OnCollectLogs()
{
    const ToolLogOperation operation;
    const std::wstring folder = SaveFolderOrAskForOne();
    if (folder.empty())
        return;
    // The question comes up only for a folder that is not clean; any answer but Yes leaves
    // everything as it was.
    const bool clean = IsOutputFolderCleanLogged(folder);
    if (!clean && AskYesNo(L"The log save directory is not empty. Clicking <Yes> to collect logs may overwrite old "
                           L"log files. Do you want to continue?") != IDYES)
        return;

    // One unit on the worker: its boxes go to the window's thread.
    RunUnit(
        [this, &folder] {
            // The run has reported the outcome through the observer by now, so a failure needs no
            // box here. This is the worker's thread, and OpenFolderInShell sends its shell call to
            // the window's.
            if (run.Run(CollectTask(folder, false)) == Success)
                OpenFolderInShell(folder);
            // Returned whatever the collection gave, as OnCollectLogs does not use RunUnit's
            // result.
            return Success;
        },
        IDOK, L"Collecting logs", L"Collect logs");
}

void CKelvoInfoCollectToolMFCDlg::OnBrowse()
{
    const std::optional<std::wstring> chosen = ui->PickFolder(hwnd_, savePath);
    if (!chosen)
        return;
    std::wstring path = *chosen;
    if (path.size() >= 2 && path.compare(path.size() - 2, 2, L":\\") == 0)
        path += OutputFolderName; // a drive root gets a folder of its own
    // The folder is made before anything is changed, so after a failure the edit, savePath and the
    // run all keep the previous folder.
    try {
        if (!FileSystem::Exists(path))
            FileSystem::MakeDirectories(path);
    } catch (const FileSystem::Error&) {
        ShowWarningBox(L"Create directory failure");
        return;
    }
    savePath = path;
    ::SetDlgItemTextW(hwnd_, IDC_EDIT_SAVE_PATH, savePath.c_str());
    // Last of the three places that hold the folder; they have to change together.
    run.UseOutputFolder(savePath);
}

void CKelvoInfoCollectToolMFCDlg::OnOpenFolder()
{
    const ToolLogOperation operation;
    OpenFolderInShell(SaveFolderText());
}

// Called on the window's thread by OnOpenFolder and on a worker by OnCollectLogs, so the shell
// call goes through uiTasks. Waiting for it keeps path valid for the lambda.
void CKelvoInfoCollectToolMFCDlg::OpenFolderInShell(const std::wstring& path)
{
    if (path.empty())
        return;
    if (!FileSystem::Exists(path)) {
        ShowResultMessage(L"Directory does not exist.", Success);
        return;
    }
    uiTasks.RunAndWait([&] {
        const int result = ui->OpenInShell(hwnd_, path);
        // Follows the ShellExecute convention, where only values above 32 mean success.
        if (result <= 32)
            LogLine(LogLevel::Error) << "Failed to open directory. Error code: " << result;
    });
}

void CKelvoInfoCollectToolMFCDlg::OnClearLogs()
{
    const ToolLogOperation operation;
    if (AskYesNo(L"Clicking <Yes> will delete all generated log files.\nPlease confirm that the logs have been "
                 L"collected before deleting.") != IDYES)
        return;
    // No button is named, so no caption changes. The result box is shown from within the work,
    // which keeps the controls disabled until it has been closed.
    RunUnit([this] {
        const ErrorCode code = run.Run(ClearOldLogsTask());
        if (code == Success)
            ShowResultMessage(L"Delete log completed", Success);
        else
            ShowResultMessage(L"Some log files were not successfully deleted, possibly because the files were "
                              L"occupied, but it does not affect the use of the editor or tool.",
                              Success);
        return code;
    });
}

void CKelvoInfoCollectToolMFCDlg::OnComponentLogsCheck()
{
    const ToolLogOperation operation;
    // The box has already changed by the time its click arrives, so this is the state the user
    // wants.
    const LRESULT state = ::SendDlgItemMessageW(hwnd_, IDC_CHECK_COMPONENT_LOGS, BM_GETCHECK, 0, 0);
    if (state != BST_CHECKED && state != BST_UNCHECKED)
        return;
    const bool on = state == BST_CHECKED;
    // Run directly on the window's thread, without RunUnit: the controls stay enabled and no
    // progress unit is shown.
    const ErrorCode code = run.Run(SwitchComponentsTask(on));
    // Puts back the state before the click: if switching on fails, the tick is removed. Setting it
    // this way sends no BN_CLICKED, so this handler is not started again.
    if (code != Success)
        ::CheckDlgButton(hwnd_, IDC_CHECK_COMPONENT_LOGS, on ? BST_UNCHECKED : BST_CHECKED);
}

void CKelvoInfoCollectToolMFCDlg::OnDataMasking()
{
    const ToolLogOperation operation;
    const std::wstring folder = SaveFolderOrAskForOne();
    if (folder.empty())
        return;
    // Its outcome's box comes from the run (DialogRunObserver).
    RunUnit([this, &folder] { return run.Run(MaskTask(folder)); }, IDC_BUTTON_DATA_MASKING, L"Data maskinging",
            L"Data masking");
}

// Returns only when the work has ended, so work may capture the caller's locals by reference. On
// return or exception the scopes end in reverse order: the caption is put back first, then the
// controls are enabled. A close held during the unit is posted by longStep, not sent, and so is
// handled after both.
ErrorCode CKelvoInfoCollectToolMFCDlg::RunUnit(const std::function<ErrorCode()>& work, int buttonId,
                                               const wchar_t* busyCaption, const wchar_t* caption)
{
    const ControlsDisabled disabled(hwnd_);
    const DialogRunObserver::ShownUnit shown(observer, buttonId, busyCaption, caption);
    return longStep.Run(work);
}

// While the editor runs, the window stays open and the user is asked to close the editor first.
// Esc does not pass through here.
void CKelvoInfoCollectToolMFCDlg::OnClose()
{
    if (!run.EditorRunning()) {
        EndWith(IDCANCEL);
        return;
    }
    ShowResultMessage(L"Please close the editor before closing the tool, otherwise it may cause the debug mode to "
                      L"fail to disable properly.",
                      Success);
}

void CKelvoInfoCollectToolMFCDlg::OnDestroy()
{
    // Also reached when Open was refused, since PostQuitRequest ends the dialog as well.
    run.End();
}

// Windows ends the process after this message without destroying the window, so OnDestroy would
// never turn the product's debug logging off. Nobody is there to read a box: results are logged.
// A unit of work may be running: the session waits only for the registry call it is in.
void CKelvoInfoCollectToolMFCDlg::OnEndSession(bool ending)
{
    // When the session goes on after all, the run is left untouched and logging stays as it is.
    if (ending)
        run.EndForWindowsSession();
}
