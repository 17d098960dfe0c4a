// The start-up: the editor check, the single-instance check, then the dialog, and the exit code.
#include "tests/app/AppDialogFixture.h"

#include "app/KelvoInfoCollectToolMFCApp.h"
#include "app/RestartRegistration.h"
#include "app/SingleInstance.h"
#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "tests/support/StandInProduct.h"
#include "tests/support/TempFolder.h"

#include <atomic>
#include <regex>
#include <thread>

namespace {

const wchar_t EditorRunning[] = L"Kelvo PDF Editor has been detected to be running. Please close the Editor before "
                                L"running this tool, otherwise it may cause Debug Mode to fail to enable";
const wchar_t AlreadyRunning[] = L"The tool is already open and running, and cannot be opened multiple times.";

// The program's parts with the recording seam: every box of the start-up and the dialog in one
// list.
struct RecordedApp {
    std::shared_ptr<UiRecord> ui = std::make_shared<UiRecord>();
    std::shared_ptr<RegInfoScript> script = std::make_shared<RegInfoScript>();
    CKelvoInfoCollectToolMFCApp app{[ui = ui] { return std::make_unique<RecordingDialogUi>(ui); },
                                    [script = script](const UserProfile&) { return std::make_unique<ScriptedRegInfo>(script); }};
};

bool InstanceSectionExists()
{
    const UniqueKernelHandle section(::OpenFileMappingW(FILE_MAP_READ, FALSE, InstanceSectionName));
    return static_cast<bool>(section);
}

// The start-up's product object logs before the dialog gives the log a folder; here it has one.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ToolLog::instance().configure(logFolder.path());
        ToolLog::instance().close();
    }
    void TearDown() override { ToolLog::instance().close(); }

    TempFolder logFolder;
};

TEST_F(StartupTest, TheRunningEditorIsNamedInTheProgramsOwnBoxAndNothingElseHappens)
{
    // The image name is compared without regard to letter case; the check comes before the
    // instance check, whatever that would say.
    const StandInProcess editor(L"kelvopdfeditor.EXE");
    UniqueKernelHandle otherInstance;
    ASSERT_TRUE(ClaimSingleInstance(InstanceSectionName, otherInstance));
    RecordedApp program;

    program.app.InitInstance(); // false in every case: the program then ends

    ASSERT_EQ(1u, program.ui->boxes.size());
    const ShownBox& box = program.ui->boxes[0];
    EXPECT_EQ(EditorRunning, box.text);
    EXPECT_EQ(L"app_tests", box.caption) << "the program's file name without its extension";
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION | MB_OK), box.type);
    EXPECT_EQ(nullptr, box.owner);
    EXPECT_EQ(0, program.app.ExitCode());
    EXPECT_FALSE(program.app.HoldsInstanceMark());
    EXPECT_EQ(0, program.script->objectsMade) << "the check for a running editor makes no product object";
}

TEST_F(StartupTest, ASecondInstanceIsRefusedAndTheFirstKeepsItsMark)
{
    UniqueKernelHandle firstInstance;
    ASSERT_TRUE(ClaimSingleInstance(InstanceSectionName, firstInstance));
    {
        RecordedApp program;
        program.app.InitInstance(); // false in every case: the program then ends
        EXPECT_EQ(std::vector<std::wstring>{AlreadyRunning}, program.ui->BoxTexts());
        EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION | MB_OK), program.ui->boxes[0].type);
        EXPECT_FALSE(program.app.HoldsInstanceMark());
    }
    UniqueKernelHandle third;
    EXPECT_FALSE(ClaimSingleInstance(InstanceSectionName, third)) << "the first instance is still marked";
    firstInstance.reset();
    EXPECT_FALSE(InstanceSectionExists());
    EXPECT_TRUE(ClaimSingleInstance(InstanceSectionName, third)) << "after the first has ended, a start runs";
}

// Two starts at the same moment: exactly one of them may run.
TEST_F(StartupTest, OfStartsAtTheSameMomentExactlyOneClaimsTheInstance)
{
    const wchar_t name[] = L"KelvoInfoCollectToolTest_race";
    for (int round = 0; round < 20; ++round) {
        constexpr int Starts = 6;
        std::atomic<bool> go{false};
        std::atomic<int> winners{0};
        UniqueKernelHandle mappings[Starts];
        std::vector<std::thread> starts;
        for (int i = 0; i < Starts; ++i)
            starts.emplace_back([&, i] {
                while (!go)
                    std::this_thread::yield();
                if (ClaimSingleInstance(name, mappings[i]))
                    ++winners;
            });
        go = true;
        for (std::thread& start : starts)
            start.join();
        EXPECT_EQ(1, winners.load()) << "round " << round;
    }
}

TEST_F(StartupTest, WithoutAProductTheDialogQuitsWithZeroAndTheMarkLastsUntilTheProgramEnds)
{
    const std::wstring output = UserFolderPath(RunningUserProfile(), 0) + L"\\KelvoExtractInfo";
    const bool outputExisted = FileSystem::Exists(output);
    {
        RecordedApp program;
        program.script->noProduct = true;
        program.app.InitInstance(); // false in every case: the program then ends
        EXPECT_EQ(std::vector<std::wstring>{L"No Editor has been detected. Please install it and try again"},
                  program.ui->BoxTexts());
        EXPECT_EQ(0, program.app.ExitCode());
        EXPECT_TRUE(program.app.HoldsInstanceMark());
        EXPECT_TRUE(InstanceSectionExists());
    }
    EXPECT_FALSE(InstanceSectionExists());
    if (!outputExisted) {
        EXPECT_FALSE(FileSystem::Exists(output)) << "the empty default output folder does not stay";
    }
}

using StartupWithProductTest = AppDialogTest;

TEST_F(StartupWithProductTest, UnreadableProductInformationEndsTheProgramWithMinusOne)
{
    RecordedApp program;
    program.script->productInfo = RegistryKeyNotExist;
    program.app.InitInstance(); // false in every case: the program then ends
    EXPECT_EQ(std::vector<std::wstring>{L"get product info failure. [registry key does not exist(-6)]"},
              program.ui->BoxTexts());
    EXPECT_EQ(std::vector<int>{-1}, program.ui->quitCodes);
    EXPECT_EQ(-1, program.app.ExitCode());
    EXPECT_FALSE(DebugMode().has_value()) << "no switch is touched";
}

bool IsRestartCommandLine(const std::wstring& commandLine)
{
    return std::regex_match(WideToUtf8(commandLine),
                            std::regex(R"(/RestartByRestartManager:\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})"));
}

// What the program's start hands to the system's restart registration, recorded in its place.
class RecordedRestartRegistration {
public:
    struct Call {
        std::wstring commandLine;
        DWORD flags;
    };
    RecordedRestartRegistration()
        : replaced_(ReplaceRestartRegistrar([this](const std::wstring& commandLine, DWORD flags) {
              calls.push_back({commandLine, flags});
              return S_OK;
          }))
    {
    }
    ~RecordedRestartRegistration() { ReplaceRestartRegistrar(replaced_); }
    RecordedRestartRegistration(const RecordedRestartRegistration&) = delete;
    RecordedRestartRegistration& operator=(const RecordedRestartRegistration&) = delete;

    std::vector<Call> calls;

private:
    RestartRegistrar replaced_;
};

// Starts the program as far as its dialog, which quits at once (no product).
void StartWithoutProduct()
{
    RecordedApp program;
    program.script->noProduct = true;
    program.app.InitInstance();
}

// The program asks Windows to restart it (restart only, no recovery), naming each run anew.
TEST_F(StartupTest, TheProgramRegistersForRestartWithTheIdentifierOfItsRun)
{
    RecordedRestartRegistration registration;
    StartWithoutProduct();
    StartWithoutProduct();

    ASSERT_EQ(2u, registration.calls.size()) << "one registration for each start";
    for (const RecordedRestartRegistration::Call& call : registration.calls) {
        EXPECT_TRUE(IsRestartCommandLine(call.commandLine)) << WideToUtf8(call.commandLine);
        EXPECT_EQ(0u, call.flags) << "restarted in every case the system offers";
    }
    EXPECT_NE(registration.calls[0].commandLine, registration.calls[1].commandLine) << "a new identifier for each run";
}

// Only Windows says what it holds for the process: the registration reached the system as made.
// Wine does not keep it (GetApplicationRestartSettings is not implemented there).
TEST_F(StartupTest, TheSystemHoldsTheRestartRegistrationOfTheLatestRun)
{
    const auto registered = [](std::wstring& commandLine, DWORD& flags) {
        wchar_t text[RESTART_MAX_CMD_LINE] = {};
        DWORD size = RESTART_MAX_CMD_LINE;
        const HRESULT result = ::GetApplicationRestartSettings(::GetCurrentProcess(), text, &size, &flags);
        commandLine = text;
        return result;
    };
    std::wstring unused;
    DWORD flags = 0xFFFF;
    if (registered(unused, flags) == E_NOTIMPL)
        GTEST_SKIP() << "this system does not say what is registered";

    std::wstring first, second;
    StartWithoutProduct();
    ASSERT_EQ(S_OK, registered(first, flags));
    EXPECT_TRUE(IsRestartCommandLine(first)) << WideToUtf8(first);
    EXPECT_EQ(0u, flags);
    StartWithoutProduct();
    ASSERT_EQ(S_OK, registered(second, flags));
    EXPECT_TRUE(IsRestartCommandLine(second)) << WideToUtf8(second);
    EXPECT_NE(first, second) << "the latest run's identifier replaces the earlier one";
}

TEST(RestartCommandLine, NamesTheRunInTheBracedRegistryForm)
{
    const GUID identifier{0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
    EXPECT_EQ(L"/RestartByRestartManager:{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", RestartCommandLine(identifier));
}

} // namespace
