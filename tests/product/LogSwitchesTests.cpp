// The per-user log switches of the installed stand-in editor, in the real HKEY_CURRENT_USER of the
// test prefix. The product's per-user branch is wiped before and after each case.
#include "tests/product/ProductTestSupport.h"

#include "core/TextConversion.h"
#include "tests/support/StandInProduct.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/ToolLogReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The other keys here lie below this one, so deleting its tree clears whatever the product writes
// for the user between cases.
const std::wstring VendorKey = L"SOFTWARE\\Kelvo Software";
const std::wstring EvergreenKey = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen";
const std::wstring DebugKey = EvergreenKey + L"\\Preferences\\General";
const std::wstring SignKey = EvergreenKey + L"\\plugins\\Quillmark";
const std::wstring AipKey = EvergreenKey + L"\\plugins\\Tagwise";
const std::wstring CreatorKey = L"SOFTWARE\\Kelvo Software\\PDF Creator";
const std::wstring ReaderDebugKey = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Reader\\Evergreen\\Preferences\\General";

// A missing value comes back as an empty optional, not as empty text, so comparing with L"0" also
// proves that the value exists.
std::optional<std::wstring> UserValue(const std::wstring& key, const wchar_t* name)
{
    return ReadRegString(HKEY_CURRENT_USER, 0, key, name);
}

// The dialog's order: product read, type set to the editor.
class LogSwitchesTest : public ::testing::Test {
protected:
    // One installation serves the whole suite, so a case that changes the product's values has to
    // put them back before it ends.
    static void SetUpTestSuite() { product = std::make_unique<StandInProduct>(StandInVariant::Editor64Evergreen); }
    static void TearDownTestSuite() { product.reset(); }

    void SetUp() override
    {
        // Clearing here as well as in TearDown covers keys left by a run that was broken off.
        DeleteRegTree(HKEY_CURRENT_USER, 0, VendorKey);
        regInfo = std::make_unique<InspectableRegInfo>();
        ProductInfo info;
        // The product is read before any switch is touched because the switches' keys are built
        // from the edition and version found here.
        ASSERT_EQ(Success, regInfo->GetProductInfo(info));
        regInfo->SetProductType(ProductTypeEditor);
    }
    void TearDown() override { DeleteRegTree(HKEY_CURRENT_USER, 0, VendorKey); }

    static std::unique_ptr<StandInProduct> product;
    PrivateToolLog log;
    std::unique_ptr<InspectableRegInfo> regInfo;
};
std::unique_ptr<StandInProduct> LogSwitchesTest::product;

TEST_F(LogSwitchesTest, NoUserKeysYet)
{
    bool debugMode = false, aipLog = false, signLog = false, creatorLog = false;
    EXPECT_EQ(RegistryKeyNotExist, regInfo->GetLogSwitchStates(&debugMode, &aipLog, &signLog, &creatorLog));
    EXPECT_FALSE(debugMode || aipLog || signLog || creatorLog);
    // In these fields 1 records a switch found off at the first reading and -1 one that was not
    // read. Missing keys count as off, although the call itself answers RegistryKeyNotExist.
    for (int wasOff : {regInfo->editorDebugWasOff, regInfo->signLogWasOff, regInfo->aipLogWasOff, regInfo->creatorLogWasOff})
        EXPECT_EQ(1, wasOff);
    EXPECT_EQ(-1, regInfo->readerDebugWasOff);

    EXPECT_EQ(Success, regInfo->SetDebugMode(true));
    EXPECT_EQ(Success, regInfo->SetAipLog(true));
    EXPECT_EQ(Success, regInfo->SetSignLog(true));
    EXPECT_EQ(Success, regInfo->SetCreatorLog(true));
    EXPECT_EQ(L"1", UserValue(DebugKey, L"bLaunchDebugMode"));
    EXPECT_EQ(L"1", UserValue(AipKey, L"Log"));
    EXPECT_EQ(L"1", UserValue(SignKey, L"Log"));
    EXPECT_EQ(L"1", UserValue(CreatorKey, L"EnableLog"));
    // The list describes the first reading, when all were off, so the four switches turned on
    // since do not appear in it.
    EXPECT_EQ(L"", regInfo->GetLogSwitchesOnAtStart());

    // Turning a switch off writes "0" and leaves the value in place instead of deleting it.
    EXPECT_EQ(Success, regInfo->SetAipLog(false));
    EXPECT_EQ(L"0", UserValue(AipKey, L"Log"));
}

TEST_F(LogSwitchesTest, SwitchesOnAtStartAreListedInFixedOrder)
{
    // A null pointer means that the value is not written at all, which differs from the empty text
    // in the fourth row.
    struct Case {
        const wchar_t* debug;
        const wchar_t* sign;
        const wchar_t* aip;
        const wchar_t* creator;
        const wchar_t* labels;
    };
    // Labels come in the order debug, sign, AIP, creator, with switches that are off simply left
    // out: the first row has only the outer two on and gives "Editor debug mode, Creator".
    const Case cases[] = {
        {L"1", nullptr, nullptr, L"1", L"Editor debug mode, Creator"},
        {L"1", L"1", L"1", L"1", L"Editor debug mode, Kelvo sign, AIP, Creator"},
        {nullptr, L"1", L"0", nullptr, L"Kelvo sign"},
        {L"01", L"true", L"", L" 1", L""}, // only the exact text "1" is on
        {L"0", L"0", L"1", L"0", L"AIP"},
    };
    for (const Case& c : cases) {
        // Without this wipe a null entry would still see the row before: the second row sets all
        // four to "1", and the third expects the debug mode and the creator to be off.
        DeleteRegTree(HKEY_CURRENT_USER, 0, VendorKey);
        const std::pair<const wchar_t*, std::pair<std::wstring, const wchar_t*>> values[] = {
            {c.debug, {DebugKey, L"bLaunchDebugMode"}},
            {c.sign, {SignKey, L"Log"}},
            {c.aip, {AipKey, L"Log"}},
            {c.creator, {CreatorKey, L"EnableLog"}},
        };
        for (const auto& [data, place] : values)
            if (data != nullptr)
                WriteRegString(HKEY_CURRENT_USER, 0, place.first, place.second, data);

        // The state at the start is recorded once for each object, so every row needs a new one.
        InspectableRegInfo fresh;
        ProductInfo info;
        ASSERT_EQ(Success, fresh.GetProductInfo(info));
        fresh.SetProductType(ProductTypeEditor);
        bool debugMode = false, aipLog = false, signLog = false, creatorLog = false;
        const ErrorCode code = fresh.GetLogSwitchStates(&debugMode, &aipLog, &signLog, &creatorLog);
        // Rows that leave values out may be answered with either code; what counts is that the
        // flags and labels are right all the same.
        EXPECT_TRUE(code == Success || code == RegistryKeyNotExist) << code;
        EXPECT_EQ(c.labels, fresh.GetLogSwitchesOnAtStart());
        // The expected flags use the same exact comparison as the labels, so L"01" and L" 1" count
        // as off.
        const auto on = [](const wchar_t* data) { return data != nullptr && std::wstring(data) == L"1"; };
        EXPECT_EQ(on(c.debug), debugMode);
        EXPECT_EQ(on(c.sign), signLog);
        EXPECT_EQ(on(c.aip), aipLog);
        EXPECT_EQ(on(c.creator), creatorLog);
    }
}

TEST_F(LogSwitchesTest, OnlyTheDebugModeIsReadAgain)
{
    bool debugMode = false, aipLog = false, signLog = false, creatorLog = false;
    // This first reading finds no keys and fixes the record with every switch off; the values
    // written below come too late for it.
    regInfo->GetLogSwitchStates(&debugMode, &aipLog, &signLog, &creatorLog);

    WriteRegString(HKEY_CURRENT_USER, 0, DebugKey, L"bLaunchDebugMode", L"1");
    WriteRegString(HKEY_CURRENT_USER, 0, SignKey, L"Log", L"1");
    WriteRegString(HKEY_CURRENT_USER, 0, CreatorKey, L"EnableLog", L"1");
    debugMode = false;
    aipLog = signLog = creatorLog = true; // the caller's presets must survive
    EXPECT_EQ(Success, regInfo->GetLogSwitchStates(&debugMode, &aipLog, &signLog, &creatorLog));
    EXPECT_TRUE(debugMode);
    // No AIP value was written, so its true can only be the caller's preset, left alone by the
    // second reading.
    EXPECT_TRUE(aipLog && signLog && creatorLog);
    EXPECT_EQ(1, regInfo->editorDebugWasOff) << "recorded once";
    EXPECT_EQ(1, regInfo->signLogWasOff);
    EXPECT_EQ(L"", regInfo->GetLogSwitchesOnAtStart());
}

TEST_F(LogSwitchesTest, OddDebugTextReadsAsOffAndIsOverwritten)
{
    for (const wchar_t* text : {L"01", L"true", L""}) {
        // A new object for each text, since the recorded state would otherwise stay that of the
        // first one.
        InspectableRegInfo fresh;
        ProductInfo info;
        ASSERT_EQ(Success, fresh.GetProductInfo(info));
        fresh.SetProductType(ProductTypeEditor);
        WriteRegString(HKEY_CURRENT_USER, 0, DebugKey, L"bLaunchDebugMode", text);
        // Starting from true shows that the call really writes false for an odd text and does not
        // merely leave the flag as it was.
        bool debugMode = true, aipLog = false, signLog = false, creatorLog = false;
        fresh.GetLogSwitchStates(&debugMode, &aipLog, &signLog, &creatorLog);
        EXPECT_FALSE(debugMode);
        EXPECT_EQ(1, fresh.editorDebugWasOff);
        EXPECT_EQ(Success, fresh.SetDebugMode(true));
        // The next turn writes its odd text over this "1" before it reads, so the order of the
        // texts does not matter.
        EXPECT_EQ(L"1", UserValue(DebugKey, L"bLaunchDebugMode"));
    }
}

TEST_F(LogSwitchesTest, ReaderDebugModeIsRecordedForTheReader)
{
    // The type has to change before the first reading, because that reading decides which
    // product's switches are recorded.
    regInfo->SetProductType(ProductTypeReader);
    bool debugMode = false, aipLog = false, signLog = false, creatorLog = false;
    regInfo->GetLogSwitchStates(&debugMode, &aipLog, &signLog, &creatorLog);
    EXPECT_EQ(1, regInfo->readerDebugWasOff);
    EXPECT_EQ(-1, regInfo->editorDebugWasOff);
    EXPECT_EQ(-1, regInfo->signLogWasOff) << "plug-in switches belong to the editor";
    EXPECT_EQ(-1, regInfo->creatorLogWasOff);
}

TEST_F(LogSwitchesTest, CloseCreatesOnlyTheSigningPluginValue)
{
    // Both debug values start at "1", so finding "0" afterwards proves that closing wrote them.
    // The plug-in and creator keys are left missing on purpose, to see which of them closing
    // creates.
    WriteRegString(HKEY_CURRENT_USER, 0, DebugKey, L"bLaunchDebugMode", L"1");
    WriteRegString(HKEY_CURRENT_USER, 0, ReaderDebugKey, L"bLaunchDebugMode", L"1");

    EXPECT_EQ(Success, regInfo->CloseAllLogSwitches());
    EXPECT_EQ(L"0", UserValue(DebugKey, L"bLaunchDebugMode"));
    EXPECT_EQ(L"0", UserValue(SignKey, L"Log")) << "created by the signing plug-in's rule";
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, 0, AipKey));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, 0, CreatorKey));
    // The reader is not installed: its key is built from the editor's edition with the reader's name.
    EXPECT_EQ(L"0", UserValue(ReaderDebugKey, L"bLaunchDebugMode"));

    // The object describes the editor again.
    EXPECT_EQ(ProductTypeEditor, regInfo->GetProductType());
    EXPECT_EQ(product->installPath(), regInfo->GetInstallPath());
    // 2 is the 64-bit platform, as the suite's installation has it. Closing also handles the
    // reader, so type, path, platform and key must all be back to the editor's for later calls.
    EXPECT_EQ(2, regInfo->installerPlatform);
    EXPECT_EQ(EvergreenKey, regInfo->GetVersionKeyPath());
}

TEST_F(LogSwitchesTest, CloseTurnsEverySwitchOff)
{
    // The list holds member pointers of one type, so the four setters must keep the same
    // signature. Having every value at "1" first makes closing write "0" even to the AIP and
    // creator values, which it does not create when they are missing.
    for (auto set : {&GetProductRegInfo::SetDebugMode, &GetProductRegInfo::SetAipLog, &GetProductRegInfo::SetSignLog,
                     &GetProductRegInfo::SetCreatorLog})
        ASSERT_EQ(Success, (regInfo.get()->*set)(true));
    EXPECT_EQ(Success, regInfo->CloseAllLogSwitches());
    EXPECT_EQ(L"0", UserValue(DebugKey, L"bLaunchDebugMode"));
    EXPECT_EQ(L"0", UserValue(SignKey, L"Log"));
    EXPECT_EQ(L"0", UserValue(AipKey, L"Log"));
    EXPECT_EQ(L"0", UserValue(CreatorKey, L"EnableLog"));
}

TEST_F(LogSwitchesTest, SigningPluginSwitchFollowsTheTextualVersionRule)
{
    const std::wstring perpetualRoot = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Perpetual\\";
    struct Case {
        const wchar_t* evergreen;
        const wchar_t* version;
        ErrorCode code;
        bool written;
    };
    // For installations that are not subscriptions the rows fit a comparison, as text, of the part
    // before the first dot with "13". "1", "12" and "13" do not sort after it and are written; "9"
    // and "130" do sort after it and are skipped, still with Success. "12" has no dot to split at
    // and fails, whereas the subscription row with "9" is written.
    const Case cases[] = {
        {L"0", L"12.3.0", Success, true},     {L"0", L"13.0", Success, true},     {L"0", L"1.0", Success, true},
        {L"0", L"14.0", Success, false},      {L"0", L"2023.1", Success, false},  {L"0", L"9.1", Success, false},
        {L"0", L"130.0", Success, false},     {L"0", L"12", UninstallFailure, false},
        {nullptr, L"12.1", Success, true},    {nullptr, L"2024.1", Success, false},
        {L"1", L"2024.1", Success, true},     {L"1", L"9", Success, true}, // subscriptions always written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << WideToUtf8(c.version));
        // A value written by an earlier row would make a skipped write look like a made one.
        DeleteRegTree(HKEY_CURRENT_USER, 0, VendorKey);
        product->SetProductValue(L"bEvergreen", c.evergreen);
        product->SetDisplayVersion(c.version);
        ProductInfo info;
        // The object works from what it last read, so the changed edition and version take effect
        // only after this call.
        ASSERT_EQ(Success, regInfo->GetProductInfo(info));
        EXPECT_EQ(c.code, regInfo->SetSignLog(true));
        // The key is asked of the object because it moves with the row, for example from the
        // Evergreen key to one ending in Perpetual\12.0.
        EXPECT_EQ(c.written, UserValue(regInfo->GetVersionKeyPath() + L"\\plugins\\Quillmark", L"Log").has_value());
    }
    // The installation is shared by the suite, and later cases expect the subscription edition and
    // its own version.
    product->SetProductValue(L"bEvergreen", L"1");
    product->SetDisplayVersion(product->version());
}

TEST_F(LogSwitchesTest, ActionPluginLogPath)
{
    std::wstring path = L"stale";
    EXPECT_EQ(RegistryKeyNotExist, regInfo->GetActionPluginLogPath(path));
    // A failed lookup empties the caller's text, so an old path cannot be taken for a found one.
    EXPECT_EQ(L"", path);
    WriteRegString(HKEY_CURRENT_USER, 0, EvergreenKey + L"\\plugins\\Flowbench", L"LogPath", L"C:\\Flow\\Logs");
    // 0 chooses the machine's registry, while the value was written for the user: the path is
    // found only because the lookup ignores this choice.
    regInfo->SetRootKey(0);
    EXPECT_EQ(Success, regInfo->GetActionPluginLogPath(path));
    EXPECT_EQ(L"C:\\Flow\\Logs", path);
    EXPECT_EQ(RegistryRoot::Machine, regInfo->rootKey) << "the caller's choice stays";
}

TEST_F(LogSwitchesTest, NoOperationChangesTheRootOfTheInterfacesRead)
{
    // The same value in a scratch key of each registry, with different texts: the read tells which
    // root it used. Operations once chose the root as they went, and the next read used whatever
    // the last of them had left.
    const std::wstring scratch = L"SOFTWARE\\KelvoScratchTest";
    // The scratch key lies outside the vendor's branch, so TearDown does not remove it and this
    // case has to clear both registries itself.
    const auto wipe = [&] {
        DeleteRegTree(HKEY_CURRENT_USER, 0, scratch);
        DeleteRegTree(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, scratch);
    };
    wipe();
    WriteRegString(HKEY_CURRENT_USER, 0, scratch, L"Where", L"user");
    WriteRegString(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, scratch, L"Where", L"machine");

    struct Case {
        const char* operation;
        // Results of the operations are ignored, since only the root left behind matters here.
        std::function<void()> run;
    };
    const Case cases[] = {
        {"GetProductInfo", [this] { ProductInfo info; regInfo->GetProductInfo(info); }},
        {"GetInstallerPlatform", [this] { regInfo->GetInstallerPlatform(); }},
        {"GetInstalledVersion", [this] { std::wstring version; regInfo->GetInstalledVersion(version); }},
        {"GetLogSwitchStates",
         [this] {
             bool debugMode = false, aipLog = false, signLog = false, creatorLog = false;
             regInfo->GetLogSwitchStates(&debugMode, &aipLog, &signLog, &creatorLog);
         }},
        {"GetActionPluginLogPath", [this] { std::wstring path; regInfo->GetActionPluginLogPath(path); }},
        {"CloseAllLogSwitches", [this] { regInfo->CloseAllLogSwitches(); }},
    };
    struct Choice {
        int argument;
        const wchar_t* read;
    };
    for (const Case& c : cases) {
        // Both roots are tried with every operation: one that left the user's root behind would go
        // unnoticed if only the user's root had been chosen.
        for (const Choice& choice : {Choice{0, L"machine"}, Choice{1, L"user"}}) {
            SCOPED_TRACE(::testing::Message() << "SetRootKey(" << choice.argument << "), then " << c.operation);
            regInfo->SetRootKey(choice.argument);
            c.run();
            std::wstring data;
            EXPECT_EQ(Success, regInfo->GetRegStringValue(scratch, L"Where", data));
            EXPECT_EQ(choice.read, data);
        }
    }
    // The checks in the loop are EXPECTs, which do not leave the function, so this cleanup is
    // reached even when one of them fails.
    wipe();
}

} // namespace
