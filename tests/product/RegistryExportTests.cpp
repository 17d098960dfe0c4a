// The registry export through the real cmd.exe and reg.exe of the test prefix.
#include "tests/product/ProductTestSupport.h"

#include "core/FileSystem.h"
#include "core/LinkSafeRemoval.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "tests/support/HeldFile.h"
#include "tests/support/StandInProduct.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/ToolLogReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

namespace {

const std::wstring VendorKey = L"SOFTWARE\\Kelvo Software";
const std::wstring EvergreenKey = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen";

std::wstring ReadUtf16File(const std::wstring& path)
{
    const std::string bytes = FileSystem::ReadWholeFile(path);
    std::wstring text(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return text;
}

// The stand-in process in place of the prefix's own reg.exe (the test runner prefers a real
// program of that name to Wine's built-in one), in one of its roles: a registry tool that never
// finishes, or one that records the command interpreter's command line in FILE.caller and
// succeeds. The original is put back afterwards; one left behind by an aborted run is put back
// first.
class StandInRegistryTool {
public:
    enum class Role { Hang, RecordCaller };

    explicit StandInRegistryTool(Role role)
    {
        PutBackLeftover();
        FileSystem::CopyFileReplacing(real_, saved_);
        FileSystem::CopyFileReplacing(StandInFolder() + L"\\StandInEditor.exe", real_);
        // Inherited by the command interpreter and by the tool it starts.
        SetEnvironmentVariableW(L"KELVO_STANDIN_REG", role == Role::RecordCaller ? L"record" : nullptr);
    }
    ~StandInRegistryTool()
    {
        SetEnvironmentVariableW(L"KELVO_STANDIN_REG", nullptr);
        PutBackLeftover();
    }
    StandInRegistryTool(const StandInRegistryTool&) = delete;
    StandInRegistryTool& operator=(const StandInRegistryTool&) = delete;

    // Puts the prefix's own reg.exe back if a run that ended early left the stand-in in its place.
    static void PutBackLeftover()
    {
        if (FileSystem::Exists(saved_)) {
            FileSystem::CopyFileReplacing(saved_, real_);
            FileSystem::RemoveFile(saved_);
        }
    }

private:
    static std::wstring SystemRegistryTool()
    {
        wchar_t folder[MAX_PATH] = {};
        GetSystemDirectoryW(folder, MAX_PATH);
        return std::wstring(folder) + L"\\reg.exe";
    }

    static inline const std::wstring real_ = SystemRegistryTool();
    static inline const std::wstring saved_ = real_ + L".kelvo-saved";
};

// A reg.exe planted first on PATH, where a bare "reg" would be looked for.
class PlantedRegistryTool {
public:
    PlantedRegistryTool()
    {
        FileSystem::CopyFileReplacing(StandInFolder() + L"\\StandInEditor.exe", folder_ / L"reg.exe");
        wchar_t buffer[32767] = {};
        const DWORD length = GetEnvironmentVariableW(L"PATH", buffer, 32767);
        oldPath_.assign(buffer, length);
        SetEnvironmentVariableW(L"PATH", (folder_.path() + L";" + oldPath_).c_str());
    }
    ~PlantedRegistryTool() { SetEnvironmentVariableW(L"PATH", oldPath_.c_str()); }
    PlantedRegistryTool(const PlantedRegistryTool&) = delete;
    PlantedRegistryTool& operator=(const PlantedRegistryTool&) = delete;

private:
    TempFolder folder_;
    std::wstring oldPath_;
};

// True when the process has ended, or ends within a generous time (an ended process may still be
// going away); a survivor is ended here so that it cannot outlive the test.
bool ProcessIsGone(DWORD id)
{
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
    if (!process || WaitForSingleObject(process.get(), 10000) == WAIT_OBJECT_0)
        return true;
    TerminateProcess(process.get(), 1);
    return false;
}

class RegistryExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StandInRegistryTool::PutBackLeftover();
        product = std::make_unique<StandInProduct>(StandInVariant::Editor64Evergreen);
    }
    static void TearDownTestSuite() { product.reset(); }

    void SetUp() override
    {
        DeleteRegTree(HKEY_CURRENT_USER, 0, VendorKey);
        WriteRegString(HKEY_CURRENT_USER, 0, EvergreenKey + L"\\Preferences\\General", L"bLaunchDebugMode", L"1");
        regInfo = std::make_unique<InspectableRegInfo>();
        ProductInfo info;
        ASSERT_EQ(Success, regInfo->GetProductInfo(info));
        log.Clear();
    }
    void TearDown() override { DeleteRegTree(HKEY_CURRENT_USER, 0, VendorKey); }

    // ExportRegistryKey, run again when Wine lost the command interpreter while starting it (the
    // start fails with ERROR_INTERNAL_ERROR about once in three thousand starts here): that says
    // nothing about the export, and a case expecting reg.exe's own failure would fail for it.
    // The lost attempt's lines are skipped; every other outcome comes back as it is.
    ErrorCode Export(const std::wstring& keyName, const std::wstring& file)
    {
        for (int attempt = 1;; ++attempt) {
            const std::size_t logged = ToolLogReader::FileText().size();
            const ErrorCode result = regInfo->ExportRegistryKey(keyName, file);
            const bool startLost =
                result == GetRegistryInfoFailure &&
                ToolLogReader::FileText().find("ShellExecuteEx failed, error code: 0 last error code:1359,", logged) !=
                    std::string::npos;
            if (!startLost || attempt == 3)
                return result;
            std::printf("the command interpreter was lost while starting; the export runs again\n");
            log.SkipToEnd();
        }
    }

    static std::unique_ptr<StandInProduct> product;
    PrivateToolLog log;
    TempFolder out;
    std::unique_ptr<InspectableRegInfo> regInfo;
};
std::unique_ptr<StandInProduct> RegistryExportTest::product;

TEST_F(RegistryExportTest, WritesTheKeyInRegFormat)
{
    const std::wstring file = out.path() + L"/Preferences.reg";
    WriteTestFile(file, "old export");
    ASSERT_EQ(Success, Export(L"Preferences", file));

    const std::wstring text = ReadUtf16File(file);
    EXPECT_EQ(0, text.rfind(L"\xFEFFWindows Registry Editor Version 5.00\r\n", 0));
    EXPECT_NE(std::wstring::npos,
              text.find(L"[HKEY_CURRENT_USER\\SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen\\Preferences\\General]\r\n"
                        L"\"bLaunchDebugMode\"=\"1\"\r\n"));
    const std::vector<std::string> lines = log.NewLines();
    EXPECT_TRUE(LinesContaining(lines, "] [WARNING] reg:Preferences\n", 1));
    EXPECT_TRUE(LinesContaining(
        lines, "] [WARNING] reg:HKEY_CURRENT_USER\\SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen\\Preferences\n", 1));
    EXPECT_TRUE(LinesContaining(lines, "[ERROR]", 0));
}

TEST_F(RegistryExportTest, PathShapesAndABlankInTheKeyArePassedIntact)
{
    // Unknown edition: the version key holds a blank.
    product->SetProductValue(L"bEvergreen", nullptr);
    ProductInfo info;
    ASSERT_EQ(Success, regInfo->GetProductInfo(info));
    const std::wstring blankKey = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor 2024.0";
    WriteRegString(HKEY_CURRENT_USER, 0, blankKey + L"\\Advanced", L"Zoom", L"150");

    const std::wstring files[] = {
        out.path() + L"/Advance.reg",
        out.path() + L"\\/Advance.reg",            // a save folder given with a trailing backslash
        out.path() + L"\\new folder/Advance.reg", // one missing folder level is created
    };
    for (const std::wstring& file : files) {
        SCOPED_TRACE(WideToUtf8(file));
        EXPECT_EQ(Success, Export(L"Advanced", file));
        EXPECT_NE(std::wstring::npos, ReadUtf16File(file).find(L"[HKEY_CURRENT_USER\\" + blankKey + L"\\Advanced]"));
        FileSystem::RemoveFile(file);
    }
    product->SetProductValue(L"bEvergreen", L"1");
}

TEST_F(RegistryExportTest, MissingKeyFailsAndLeavesNoOldFile)
{
    const std::wstring file = out.path() + L"/Advance.reg";
    WriteTestFile(file, "old export");
    EXPECT_EQ(GetRegistryInfoFailure, Export(L"Advanced", file));
    EXPECT_FALSE(FileSystem::Exists(file));
    EXPECT_TRUE(LinesContaining(log.NewLines(), "[ERROR] ShellExecuteEx failed, error code: 1 last error code:", 1));
}

TEST_F(RegistryExportTest, ExportsTheUsersKeyWhateverRanBefore)
{
    // The export once took its root from state left by earlier calls: after a machine read it ran
    // with an empty key and failed.
    struct Case {
        const char* before;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"SetRootKey(0)", [this] { regInfo->SetRootKey(0); }},
        {"GetProductInfo", [this] { ProductInfo info; regInfo->GetProductInfo(info); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        c.run();
        log.SkipToEnd();
        const std::wstring file = out.path() + L"/Preferences.reg";
        ASSERT_EQ(Success, Export(L"Preferences", file));
        EXPECT_NE(std::wstring::npos,
                  ReadUtf16File(file).find(L"[HKEY_CURRENT_USER\\" + EvergreenKey + L"\\Preferences\\General]"));
        EXPECT_TRUE(LinesContaining(
            log.NewLines(),
            "] [WARNING] reg:HKEY_CURRENT_USER\\SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen\\Preferences\n", 1));
    }
}

TEST_F(RegistryExportTest, TextThatWouldChangeTheCommandIsRefusedBeforeAnythingStarts)
{
    struct Case {
        const char* what;
        std::wstring keyName;
        std::wstring file;
    };
    const Case cases[] = {
        {"percent sign in the folder", L"Preferences", out.path() + L"\\100%/Preferences.reg"},
        {"environment reference", L"Preferences", out.path() + L"\\%TEMP%/Preferences.reg"},
        {"double quote in the file", L"Preferences", out.path() + L"\\a\"b.reg"},
        {"double quote in the key", L"Pref\"erences", out.path() + L"/Preferences.reg"},
        {"line feed in the key", L"Pref\nerences", out.path() + L"/Preferences.reg"},
        {"carriage return in the key", L"Pref\rerences", out.path() + L"/Preferences.reg"},
        {"trailing backslash on the key", L"Preferences\\", out.path() + L"/Preferences.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetRegistryInfoFailure, Export(c.keyName, c.file));
        // Had the command run, it would have written the file or failed with a logged exit code.
        EXPECT_FALSE(FileSystem::Exists(c.file));
        EXPECT_TRUE(LinesContaining(log.NewLines(), "ShellExecuteEx failed", 0));
    }
}

TEST_F(RegistryExportTest, TargetThatCannotBePreparedFailsBeforeAnythingStarts)
{
    enum class InThePlace { Nothing, Folder, HeldFile };
    struct Case {
        const char* what;
        std::wstring file;
        InThePlace inThePlace;
    };
    const Case cases[] = {
        {"two missing folder levels", out.path() + L"\\a\\b/Preferences.reg", InThePlace::Nothing},
        {"a folder in the file's place", out.path() + L"/Folder.reg", InThePlace::Folder},
        {"old file held by another process", out.path() + L"/Held.reg", InThePlace::HeldFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<HeldFile> held;
        if (c.inThePlace == InThePlace::Folder)
            FileSystem::MakeDirectory(c.file);
        if (c.inThePlace == InThePlace::HeldFile) {
            WriteTestFile(c.file, "old export");
            held = std::make_unique<HeldFile>(c.file);
        }
        log.SkipToEnd();
        EXPECT_EQ(GetRegistryInfoFailure, Export(L"Preferences", c.file));
        const std::vector<std::string> lines = log.NewLines();
        EXPECT_TRUE(LinesContaining(lines, "[ERROR] file sys err: ", 1));
        // Had reg.exe run, it could not have written there and its exit code would be logged.
        EXPECT_TRUE(LinesContaining(lines, "ShellExecuteEx failed", 0));
    }
}

// The export logs the target's path as the file system's error names it; the tool log hides the
// run's user in it.
TEST_F(RegistryExportTest, AFailedTargetsPathIsLoggedWithoutTheUsersName)
{
    struct NamesHidden {
        NamesHidden() { ToolLog::instance().HideNames(NameForms(L"Jane.Doe", L"jdoe.CORP")); }
        ~NamesHidden() { ToolLog::instance().HideNames(NameForms()); }
    } hidden;
    log.SkipToEnd();
    EXPECT_EQ(GetRegistryInfoFailure, Export(L"Preferences", out.path() + L"\\JANE.DOE\\jdoe.corp\\Preferences.reg"));
    const std::vector<std::string> lines = log.NewLines();
    EXPECT_TRUE(LinesContaining(lines, "\\***\\***", 1)) << testing::PrintToString(lines);
    for (const char* form : {"JANE.DOE", "jdoe.corp"})
        EXPECT_TRUE(LinesContaining(lines, form, 0)) << form;
}

TEST_F(RegistryExportTest, FailureLineCarriesTheCodeTheLastErrorAndItsText)
{
    struct Case {
        std::uint32_t code;
        DWORD lastError;
        const char* line;
        bool systemText;
    };
    const Case cases[] = {
        {7, ERROR_FILE_NOT_FOUND, "[ERROR] ShellExecuteEx failed, error code: 7 last error code:2, message: ", true},
        // A code the system has no text for; codes are unsigned.
        {0xFFFFFFFFu, 0x20001234u,
         "[ERROR] ShellExecuteEx failed, error code: 4294967295 last error code:536875572, message: unknown\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        SetLastError(c.lastError);
        regInfo->LogShellExecuteFailure(c.code);
        const std::string text = ToolLogReader::FileText();
        const std::size_t found = text.find(c.line);
        ASSERT_NE(std::string::npos, found) << text;
        if (c.systemText) {
            const std::string message = text.substr(found + std::strlen(c.line));
            EXPECT_NE(0u, message.rfind("unknown", 0)) << message;
            EXPECT_TRUE(!message.empty() && message[0] != '\r' && message[0] != '\n') << "no text for a known error";
        }
    }
}

TEST_F(RegistryExportTest, OnlyTheSystemRegistryToolRuns)
{
    PlantedRegistryTool planted;
    const std::wstring file = out.path() + L"\\Preferences.reg";
    EXPECT_EQ(Success, Export(L"Preferences", file));
    EXPECT_EQ(ReadUtf16File(file).rfind(L"\xFEFFWindows Registry Editor Version 5.00", 0), 0u);
    EXPECT_FALSE(FileSystem::Exists(file + L".pids")) << "the planted tool ran";
}

TEST_F(RegistryExportTest, HungExportTimesOutAndEndsTheWholeProcessTree)
{
    StandInRegistryTool hung(StandInRegistryTool::Role::Hang);
    const std::wstring file = out.path() + L"\\Preferences.reg";

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SaveRegistryTimeout, Export(L"Preferences", file));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(9900));
    // Ten seconds and a short grace to see the processes gone; never a second wait as long.
    EXPECT_LT(waited, std::chrono::milliseconds(15000));

    // The hung tool and the child it started to keep writing the file are both gone.
    std::istringstream ids(FileSystem::ReadWholeFile(file + L".pids"));
    DWORD tool = 0, writer = 0;
    ASSERT_TRUE(ids >> tool >> writer);
    EXPECT_TRUE(ProcessIsGone(tool));
    EXPECT_TRUE(ProcessIsGone(writer));
    // Nobody holds the file any more: it can be deleted.
    EXPECT_TRUE(FileSystem::RemoveFile(file));
    EXPECT_TRUE(LinesContaining(log.NewLines(), "ShellExecuteEx failed", 0));
}

// A '!' needs no refusal: delayed expansion is off for the interpreter, whatever the registry says.
TEST_F(RegistryExportTest, FolderNamedWithAnExclamationMarkGetsBothExports)
{
    WriteRegString(HKEY_CURRENT_USER, 0, EvergreenKey + L"\\Advanced", L"Zoom", L"150");
    const std::wstring folder = out.path() + L"\\Logs!";
    FileSystem::MakeDirectory(folder);
    const std::pair<const wchar_t*, const wchar_t*> exports[] = {{L"Preferences", L"/Preferences.reg"},
                                                                 {L"Advanced", L"/Advance.reg"}};
    for (const auto& [keyName, fileName] : exports) {
        SCOPED_TRACE(WideToUtf8(keyName));
        EXPECT_EQ(Success, Export(keyName, folder + fileName));
        EXPECT_NE(std::wstring::npos,
                  ReadUtf16File(folder + fileName).find(L"[HKEY_CURRENT_USER\\" + EvergreenKey + L"\\" + keyName));
    }
    EXPECT_TRUE(LinesContaining(log.NewLines(), "[ERROR]", 0));
}

// The command interpreter is started with /D (no AutoRun command from the registry runs before
// reg.exe) and /V:OFF (no delayed expansion of '!'). Wine's cmd.exe neither runs AutoRun commands
// nor honours the DelayedExpansion value, so what the switches prevent cannot happen here; the
// command line the interpreter was given is what can be checked.
TEST_F(RegistryExportTest, InterpreterStartsWithoutAutoRunAndDelayedExpansion)
{
    StandInRegistryTool recorder(StandInRegistryTool::Role::RecordCaller);
    const std::wstring file = out.path() + L"\\Preferences.reg";
    ASSERT_EQ(Success, Export(L"Preferences", file));

    const std::string bytes = FileSystem::ReadWholeFile(file + L".caller");
    const std::wstring caller(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    const std::size_t command = caller.find(L" /C ");
    ASSERT_NE(std::wstring::npos, command) << WideToUtf8(caller);
    const std::wstring switches = caller.substr(0, command) + L" ";
    EXPECT_NE(std::wstring::npos, switches.find(L" /D ")) << WideToUtf8(caller);
    EXPECT_NE(std::wstring::npos, switches.find(L" /V:OFF ")) << WideToUtf8(caller);
}

} // namespace
