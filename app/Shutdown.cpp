#include "app/KelvoInfoCollectToolMFCDlg.h"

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
    run.End();
}

// Windows ends the process after this message without destroying the window, so OnDestroy would
// never turn the product's debug logging off. Nobody is there to read a box: results are logged.
// A unit of work may be running: the session waits only for the registry call it is in.
void CKelvoInfoCollectToolMFCDlg::OnEndSession(bool ending)
{
    if (ending)
        run.EndForWindowsSession();
}
