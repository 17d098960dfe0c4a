#pragma once
#include "app/LoggingSession.h"
#include "core/ErrorCode.h"
#include "core/Progress.h"

#include <functional>
#include <string>

// The steps of a collection that the dialog and the command line share. Each step tells its
// failures through the notices: boxes in the dialog, console lines without it.
struct StepNotices {
    // A result with its code, as a result box shows it (and logs it).
    std::function<void(const std::wstring& text, ErrorCode code)> result;
    // A plain warning, not logged.
    std::function<void(const std::wstring& text)> warning;
};

// Whether a collection may go into folder without asking: it is missing, empty or holds only
// tool logs. A folder that cannot be looked into may hold anything: false, the error logged.
bool IsOutputFolderCleanLogged(const std::wstring& folder, const std::wstring& userName);

// The machine part of the product report; tells the product the system's bitness on the way.
std::wstring BuildMachineInfo(LoggingSession& session, const StepNotices& notices);

// The product part of the product report into productInfoText. UninstallFailure when the product
// is not installed; the first failure otherwise.
ErrorCode ReadProductInfo(LoggingSession& session, std::wstring& productInfoText, const StepNotices& notices);

// Preferences.reg and Advance.reg into folder; the first failure, both tried.
ErrorCode ExportRegistry(LoggingSession& session, const std::wstring& folder, const StepNotices& notices);

// KelvoPDFEditorInfo.txt into folder.
ErrorCode SaveProductInfo(const std::wstring& folder, const std::wstring& systemInfoText,
                          const std::wstring& productInfoText, const StepNotices& notices);
