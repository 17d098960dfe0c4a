#pragma once
#include "app/IDialogUi.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One box as the program asked for it.
struct ShownBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type; // MB_ icon, buttons and default button
};

// What every RecordingDialogUi of a test records, and the answers it is scripted to give. Shared,
// so that the boxes of the start-up and of the dialog land in one list, in order.
struct UiRecord {
    std::vector<ShownBox> boxes;
    // Answers to Yes/No boxes, in order; a question without a scripted answer fails the test.
    std::deque<int> answers;
    // Runs while a box is shown (the program waits for it), for looking at the window meanwhile.
    std::function<void(const ShownBox&)> onBox;

    // What the folder picker returns; nothing means the user cancelled.
    std::optional<std::wstring> pickedFolder;
    struct PickerCall {
        HWND owner;
        std::wstring initialFolder;
    };
    std::vector<PickerCall> pickerCalls;

    // The shell's result for "open" (above 32 is success).
    int shellResult = 42;
    struct ShellCall {
        HWND owner;
        std::wstring path;
    };
    std::vector<ShellCall> shellCalls;

    std::vector<int> quitCodes;

    std::vector<std::wstring> BoxTexts() const;
};

// The test double of the seam: records and answers as scripted; a quit request is only recorded
// (a quit message would reach the test's own message loop).
class RecordingDialogUi : public IDialogUi {
public:
    explicit RecordingDialogUi(std::shared_ptr<UiRecord> record) : record_(std::move(record)) {}

    int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) override;
    std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& initialFolder) override;
    int OpenInShell(HWND owner, const std::wstring& path) override;
    void PostQuit(int exitCode) override;

private:
    std::shared_ptr<UiRecord> record_;
};
