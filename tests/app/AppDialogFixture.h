#pragma once
#include "app/dialog/KelvoInfoCollectToolMFCDlg.h"
#include "tests/app/RecordingDialogUi.h"
#include "tests/app/ScriptedRegInfo.h"
#include "tests/logs/LogPlaces.h"
#include "tests/support/ToolLogReader.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The real main dialog, made from the program's resources as a modeless dialog on the test's
// thread, with the recording seam and the product registry object scripted where a case needs
// it. The stand-in editor is installed and the product's log places are wiped before and after
// (LogPlaces), which also removes the default output folder on the Desktop.
class AppDialogTest : public LogPlaces {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the dialog (running its initialisation) and handles what that posted.
    void OpenDialog();
    // Destroys the dialog window if it is still there (its destroy handling runs).
    void DestroyDialog();
    // What a click sends: WM_COMMAND with BN_CLICKED; returns once the handler has finished.
    void Click(int id);
    // What a mouse click on the check box does (the box toggles itself, then tells the dialog).
    void ClickCheckBox();
    void Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Handles every queued message.
    void Pump();

    std::wstring ItemText(int id) const;
    bool IsChecked() const;
    void SetSaveFolderText(const std::wstring& text);
    // Leaves only the tool log in the output folder, so that the next collection asks nothing.
    void KeepOnlyTheToolLogInTheOutput();
    std::vector<std::wstring> BoxTexts() const { return ui->BoxTexts(); }
    // Tool-log lines since the last call (the dialog's log folder).
    std::vector<std::string> LogLines() { return log.NewLines(); }

    // The product's registry switches as strings; nothing when the value is absent.
    std::optional<std::wstring> DebugMode() const;
    std::optional<std::wstring> AipLog() const;
    std::optional<std::wstring> SignLog() const;
    std::optional<std::wstring> CreatorLog() const;
    void SetDebugModeBefore(const wchar_t* value);
    // The file switches' markers.
    std::wstring TraceMarker() const { return serviceLog + L"\\trace.lib"; }
    std::wstring PreviewMarker() const { return install + L"Shell Extensions\\EnableLogging"; }

    std::shared_ptr<UiRecord> ui;
    std::shared_ptr<RegInfoScript> script;
    std::unique_ptr<CKelvoInfoCollectToolMFCDlg> dialog;
    HWND window = nullptr;
    ToolLogReader log;

private:
    std::optional<std::wstring> ReadSwitch(const std::wstring& key, const wchar_t* value) const;
};

// Everything the given lines hold at a level, the time stamps cut off: "[INFO] begin extract log".
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines);
std::vector<std::string> Containing(const std::vector<std::string>& lines, const std::string& part);
