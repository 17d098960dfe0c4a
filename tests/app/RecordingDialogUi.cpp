/*
 * Stands in for the dialog's message boxes, folder picker, shell and quit request: each call is
 * added to the shared record, and results come from what the test scripted there beforehand.
 */
#include "tests/app/RecordingDialogUi.h"

#include <gtest/gtest.h>

std::vector<std::wstring> UiRecord::BoxTexts() const
{
    std::vector<std::wstring> texts;
    for (const ShownBox& box : boxes)
        texts.push_back(box.text);
    return texts;
}

int RecordingDialogUi::ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    const ShownBox box{owner, text, caption, type};
    record_->boxes.push_back(box);
    if (record_->onBox)
        record_->onBox(box);
    // Only the button bits decide: MB_YESNO with an icon still takes a scripted answer, while
    // other boxes return IDOK and use none up.
    if ((type & MB_TYPEMASK) != MB_YESNO)
        return IDOK;
    if (record_->answers.empty()) {
        // Marks the test failed without stopping it.
        ADD_FAILURE() << "unexpected question: " << testing::PrintToString(text);
        return IDNO;
    }
    const int answer = record_->answers.front();
    record_->answers.pop_front();
    return answer;
}

std::optional<std::wstring> RecordingDialogUi::PickFolder(HWND owner, const std::wstring& initialFolder)
{
    record_->pickerCalls.push_back({owner, initialFolder});
    return record_->pickedFolder;
}

int RecordingDialogUi::OpenInShell(HWND owner, const std::wstring& path)
{
    record_->shellCalls.push_back({owner, path});
    return record_->shellResult;
}

void RecordingDialogUi::PostQuit(int exitCode)
{
    record_->quitCodes.push_back(exitCode);
}
