/*
 * Carries what a run reports to the window: its boxes, its progress and the caption change of its
 * outcome become tasks for the window's thread. Boxes go through RunAndWait, so the reporting
 * thread stands still until the box is closed, and the lambdas may capture its locals by
 * reference. Progress is only posted. Both find the running unit through shownUnit_, which a
 * ShownUnit sets when made and clears when it ends.
 */
#include "app/dialog/DialogRunObserver.h"

#include "core/ToolLog.h"

void DialogRunObserver::ShowResultMessage(const std::wstring& text, ErrorCode code)
{
    const ToolLogOperation operation;
    ShowResultBox(text, code);
    LogLine(LogLevel::Error) << ResultMessageText(text, code);
}

void DialogRunObserver::ShowResultBox(const std::wstring& text, ErrorCode code)
{
    uiTasks_.RunAndWait(
        [&] { ui_.ShowMessageBox(window_, ResultMessageText(text, code), L"warn", MB_ICONWARNING | MB_OK); });
}

void DialogRunObserver::ShowWarningBox(const std::wstring& text)
{
    uiTasks_.RunAndWait([&] { ui_.ShowMessageBox(window_, text, L"warn", MB_ICONWARNING | MB_OK); });
}

int DialogRunObserver::AskYesNo(const std::wstring& text)
{
    // Starts as No, so only an answer actually given by the box can let the caller go on.
    int answer = IDNO;
    uiTasks_.RunAndWait(
        [&] { answer = ui_.ShowMessageBox(window_, text, L"Warn", MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2); });
    return answer;
}

void DialogRunObserver::Progress(std::size_t done, std::size_t total)
{
    // The counts are captured by value because the caller does not wait. shownUnit_ is looked up
    // when the task runs, so a report that arrives after the unit has ended is dropped.
    uiTasks_.Post([this, done, total] {
        if (shownUnit_)
            shownUnit_->progress_.Show(done, total);
    });
}

void DialogRunObserver::SwitchesWereOn(const std::wstring& names)
{
    if (!names.empty())
        ShowResultMessage(names + L" log switch will be turned off. Please use this tool to automatically turn on the "
                                  L"log switch for collecting logs in the future.",
                          Success);
}

void DialogRunObserver::UnitSucceeded(WorkUnit unit, const std::wstring&)
{
    const ToolLogOperation operation;
    const bool collected = unit == WorkUnit::Collect;
    const std::wstring text = collected ? L"Collect logs success" : L"Data masking success!";
    uiTasks_.RunAndWait([&] {
        // "Collect logs" reads as usual before its box, since the clean-up that follows is no
        // longer the collection; "Data masking" once its box has closed.
        if (collected)
            RestoreUnitCaption();
        ui_.ShowMessageBox(window_, text, L"warn", MB_ICONWARNING | MB_OK);
        // For a collection this second call does nothing, as the first has already set the unit's
        // buttonId_ to 0.
        RestoreUnitCaption();
    });
    LogLine(LogLevel::Error) << ResultMessageText(text, Success);
}

void DialogRunObserver::UnitFailed(WorkUnit, const std::wstring& text, ErrorCode code)
{
    // Unlike UnitSucceeded, this adds no line of its own to the tool log.
    uiTasks_.RunAndWait([&] {
        ui_.ShowMessageBox(window_, ResultMessageText(text, code), L"warn", MB_ICONWARNING | MB_OK);
        RestoreUnitCaption();
    });
}

void DialogRunObserver::RestoreUnitCaption()
{
    if (shownUnit_)
        shownUnit_->RestoreCaption();
}

DialogRunObserver::ShownUnit::ShownUnit(DialogRunObserver& observer, int buttonId, const wchar_t* busyCaption,
                                        const wchar_t* caption)
    : observer_(observer), buttonId_(buttonId), caption_(caption), progress_(observer.window_)
{
    if (buttonId_ != 0)
        ::SetDlgItemTextW(observer_.window_, buttonId_, busyCaption);
    observer_.shownUnit_ = this;
}

DialogRunObserver::ShownUnit::~ShownUnit()
{
    observer_.shownUnit_ = nullptr;
    RestoreCaption();
}

void DialogRunObserver::ShownUnit::RestoreCaption()
{
    if (buttonId_ != 0)
        ::SetDlgItemTextW(observer_.window_, buttonId_, caption_);
    // Makes the restoring happen once: the destructor calls this again after an outcome has
    // already put the caption back.
    buttonId_ = 0;
}
