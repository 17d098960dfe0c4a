// The start-up: the editor check, the single-instance check, then the dialog, and the exit code.
#include "tests/app/AppDialogFixture.h"

#include "app/KelvoInfoCollectToolMFCApp.h"
#include "app/SingleInstance.h"
#include "core/FileSystem.h"
#include "core/ToolLog.h"
#include "tests/support/StandInProduct.h"
#include "tests/support/TempFolder.h"

#include <atomic>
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
                                    [script = script] { return std::make_unique<ScriptedRegInfo>(script); }};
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

    EXPECT_FALSE(program.app.InitInstance());

    ASSERT_EQ(1u, program.ui->boxes.size());
    const ShownBox& box = program.ui->boxes[0];
    EXPECT_EQ(EditorRunning, box.text);
    EXPECT_EQ(L"app_tests", box.caption) << "the program's file name without its extension";
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION | MB_OK), box.type);
    EXPECT_EQ(nullptr, box.owner);
    EXPECT_EQ(0, program.app.ExitCode());
    EXPECT_FALSE(program.app.instanceMapping);
    EXPECT_EQ(1, program.script->objectsMade) << "only the start-up's own product object";
}

TEST_F(StartupTest, ASecondInstanceIsRefusedAndTheFirstKeepsItsMark)
{
    UniqueKernelHandle firstInstance;
    ASSERT_TRUE(ClaimSingleInstance(InstanceSectionName, firstInstance));
    {
        RecordedApp program;
        EXPECT_FALSE(program.app.InitInstance());
        EXPECT_EQ(std::vector<std::wstring>{AlreadyRunning}, program.ui->BoxTexts());
        EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION | MB_OK), program.ui->boxes[0].type);
        EXPECT_FALSE(program.app.instanceMapping);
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
    const std::wstring output = UserFolderPath(0) + L"\\KelvoExtractInfo";
    const bool outputExisted = FileSystem::Exists(output);
    {
        RecordedApp program;
        program.script->noProduct = true;
        EXPECT_FALSE(program.app.InitInstance());
        EXPECT_EQ(std::vector<std::wstring>{L"No Editor has been detected. Please install it and try again"},
                  program.ui->BoxTexts());
        EXPECT_EQ(0, program.app.ExitCode());
        EXPECT_TRUE(program.app.instanceMapping);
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
    EXPECT_FALSE(program.app.InitInstance());
    EXPECT_EQ(std::vector<std::wstring>{L"get product info failure. [registry key does not exist(-6)]"},
              program.ui->BoxTexts());
    EXPECT_EQ(std::vector<int>{-1}, program.ui->quitCodes);
    EXPECT_EQ(-1, program.app.ExitCode());
    EXPECT_FALSE(DebugMode().has_value()) << "no switch is touched";
}

} // namespace
