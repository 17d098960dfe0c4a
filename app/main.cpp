#include "app/KelvoInfoCollectToolMFCApp.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    CKelvoInfoCollectToolMFCApp app;
    app.InitInstance();
    return app.ExitCode();
}
