#pragma once
#include "app/CollectionSteps.h"
#include "app/LoggingSession.h"
#include "app/run/OutputManifest.h"
#include "app/run/RunObserver.h"
#include "core/ErrorCode.h"
#include "core/MachineInfo.h"
#include "core/Progress.h"
#include "core/UserProfile.h"
#include "masking/LeakCheck.h"
#include "product/ProductInfo.h"

#include <optional>
#include <string>

// Why a run does not start, or ends before its work: told before anything is changed.
enum class RunRefusal {
    None,
    EditorRunning,
    AlreadyRunning,
    NoProduct,
    ProductInfoUnreadable, // the product information could not be read (FirstFailure says why)
    OutputNotClean,        // an unattended collection's folder holds what the tool did not write
    OutputNotUsable,       // an unattended collection's folder cannot be made
};

// A unit's failure, raised where it happens: the runner reports it (log, observer, first
// failure) and runs nothing after it. unit: the unit whose last word it is, if any.
struct UnitFailure {
    std::optional<WorkUnit> unit;
    std::wstring text;
    ErrorCode code;
};

// A start-up check that refuses the run; detail: the entry or error that refused it.
struct RunRefused {
    RunRefusal refusal;
    std::wstring detail;
};

// The product report's parts: what the machine and the product are, read at the start and the
// product part again by each collection.
struct ProductFacts {
    MachineFacts machine;
    ProductInfo product;
    std::wstring machineText;
    std::wstring productText;
};

// What a task of the run works with: whose run it is, the logging session, the manifest of the
// output folder, the observer, and what the run has come to so far.
class RunContext {
public:
    RunContext(IRunObserver& runObserver, UserProfile runProfile)
        : observer(runObserver), profile(std::move(runProfile))
    {
    }
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    IRunObserver& observer;
    const UserProfile profile;
    LoggingSession* session = nullptr; // present once the run is open (RunLifetime owns it)
    OutputManifest manifest;
    ProductFacts facts;
    std::optional<LeakCheckResult> lastLeakCheck;
    ErrorCode firstFailure = Success;

    // The forms of the run's user's name: what masking and the leak check hide and look for.
    const NameForms& UserName() const { return profile.names; }
    LoggingSession& Session() { return *session; }

    // The folder the next collection and clean-up work with; the tool log moves there too.
    void UseOutputFolder(const std::wstring& folder);

    // An outcome the user must see: told to the observer (as the unit's last word when failedUnit
    // is given), logged, and remembered when it is the run's first failure. The one place results go.
    void Report(const std::wstring& text, ErrorCode code, std::optional<WorkUnit> failedUnit = std::nullopt);
    LoggingSession::Report Reporter();
    StepNotices Notices();
    ProgressReport ToObserver();

    // The manifest of folder gets a unit of the given name; WriteManifest ends it with its result
    // and writes the manifest (a failure to write is reported). AbandonManifestUnit forgets it.
    void BeginManifestUnit(const std::wstring& folder, const std::string& name);
    bool ManifestUnitOpen() const { return manifestUnitOpen_; }
    void WriteManifest(int result);
    void AbandonManifestUnit() { manifestUnitOpen_ = false; }

private:
    bool manifestUnitOpen_ = false;
};
