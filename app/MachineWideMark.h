#pragma once
#include "core/UniqueHandle.h"

// The mark of a run that works on what the whole machine shares (the update service's logs and
// switch, the component markers in the install folder): a named mutex in the Global namespace, so
// that runs in different sessions (several signed-in users, the system account of a deployment
// tool) do not switch or clear them under each other. The single-instance mark stays per session.
inline constexpr wchar_t MachineWideMarkName[] = L"Global\\KelvoInfoCollectTool_machine_wide";

// How long a run waits for another session's run to give the mark back before it refuses.
inline constexpr unsigned long MachineWideMarkWaitMs = 5000;

class MachineWideMark {
public:
    MachineWideMark() = default;
    // Gives the mark back.
    ~MachineWideMark();
    MachineWideMark(const MachineWideMark&) = delete;
    MachineWideMark& operator=(const MachineWideMark&) = delete;

    // Takes the mark named name, waiting up to waitMs while another run holds it; false when it is
    // still held then. A mark left by a run that died is taken over. When the mark cannot be made
    // or opened at all (a session without the right to make global objects, and no run holds
    // one), the run goes on unmarked: true. Call it on the thread that ends the run (a mutex
    // belongs to the thread that took it).
    bool Claim(const wchar_t* name = MachineWideMarkName, unsigned long waitMs = MachineWideMarkWaitMs);
    bool Held() const { return held_; }

private:
    UniqueKernelHandle mutex_;
    bool held_ = false;
};
