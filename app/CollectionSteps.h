#pragma once
#include "app/LoggingSession.h"
#include "core/ErrorCode.h"
#include "core/MachineInfo.h"
#include "core/Progress.h"
#include "product/ProductInfo.h"

#include <functional>
#include <string>
#include <vector>

// The steps of a collection that the dialog and the command line share. Each step tells its
// failures through the notices: boxes in the dialog, console lines without it.
struct StepNotices {
    // A result with its code, as a result box shows it (and logs it).
    std::function<void(const std::wstring& text, ErrorCode code)> result;
    // A plain warning, not logged.
    std::function<void(const std::wstring& text)> warning;
};

// The machine part of the product report; tells the product the system's bitness on the way.
// facts: what the text was made of.
std::wstring BuildMachineInfo(LoggingSession& session, const StepNotices& notices, MachineFacts& facts);

// The product part of the product report into productInfoText (info: what it was made of).
// UninstallFailure when the product is not installed; the first failure otherwise.
ErrorCode ReadProductInfo(LoggingSession& session, std::wstring& productInfoText, const StepNotices& notices,
                          ProductInfo& info);

// What became of a file the tool writes itself: code 0, or the failure's code and text.
struct WrittenFile {
    std::wstring name;
    ErrorCode code = Success;
    std::wstring failure;
};

// Preferences.reg and Advance.reg into folder; the first failure, both tried. Each is added to
// written.
ErrorCode ExportRegistry(LoggingSession& session, const std::wstring& folder, const StepNotices& notices,
                         std::vector<WrittenFile>& written);

// KelvoPDFEditorInfo.txt into folder; added to written.
ErrorCode SaveProductInfo(const std::wstring& folder, const std::wstring& systemInfoText,
                          const std::wstring& productInfoText, const StepNotices& notices,
                          std::vector<WrittenFile>& written);
