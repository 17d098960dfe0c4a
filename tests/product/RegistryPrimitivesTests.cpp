// The registry primitives against the real registry of the test prefix: scratch keys under
// HKLM\SOFTWARE (both views) and HKCU\SOFTWARE, wiped before and after each case.
#include "tests/product/ProductTestSupport.h"

#include "core/TextConversion.h"
#include "tests/support/StandInProduct.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/ToolLogReader.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::wstring ScratchKey = L"SOFTWARE\\KelvoScratchTest";
const std::wstring ScratchKey32 = L"SOFTWARE\\WOW6432Node\\KelvoScratchTest";

// Each test gets its own InspectableRegInfo, so a platform, bitness or root key set by one case
// cannot reach the next. The tests share only the scratch keys in the registry, which is why those
// are wiped.
class RegistryPrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wiped here as well as in TearDown: a run that was killed never reaches TearDown, and its
        // leftovers would make the not-exist cases find a value.
        Wipe();
        regInfo = std::make_unique<InspectableRegInfo>();
        // Comes last, so that the exact line counts in the tests start after the setup.
        log.SkipToEnd();
    }
    void TearDown() override { Wipe(); }
    static void Wipe()
    {
        // HKLM\SOFTWARE is a separate tree in each view, so deleting through one view leaves the
        // other's copy standing. HKCU\SOFTWARE is shared by both views and needs no view flag.
        DeleteRegTree(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, ScratchKey);
        DeleteRegTree(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, ScratchKey);
        DeleteRegTree(HKEY_CURRENT_USER, 0, ScratchKey);
    }

    PrivateToolLog log;
    std::unique_ptr<InspectableRegInfo> regInfo;
};

TEST_F(RegistryPrimitivesTest, MachineReadsUseTheViewOfTheInstallationAndRewriteForWow64)
{
    // "Both" holds a different text in each view; "Only64" exists in the 64-bit view alone.
    WriteRegString(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, ScratchKey, L"Both", L"64-bit view");
    // Same root, key and value name as the line before, yet nothing is overwritten: the 32-bit
    // view stores it under WOW6432Node. The text that comes back therefore tells which view was
    // read.
    WriteRegString(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, ScratchKey, L"Both", L"32-bit view");
    WriteRegString(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, ScratchKey, L"Only64", L"native");

    struct Case {
        int platform;
        int osBitness;
        const wchar_t* value;
        ErrorCode code;
        const wchar_t* data;
        bool rewritten;
    };
    // Platform 2 reads the 64-bit view and platform 1 the 32-bit view. For {1, 2, "Only64"} the
    // path is rewritten, the value is missing from that view, and the result is
    // RegistryKeyNotExist with empty data, although the 64-bit view holds "native".
    const Case cases[] = {
        {2, 2, L"Both", Success, L"64-bit view", false},
        {2, 2, L"Only64", Success, L"native", false},
        {1, 2, L"Both", Success, L"32-bit view", true},
        {1, 2, L"Only64", RegistryKeyNotExist, L"", true},
        {1, 0, L"Both", Success, L"32-bit view", true}, // bitness not set counts as 64-bit Windows
        {1, 1, L"Both", Success, L"32-bit view", false}, // 32-bit Windows: nothing to rewrite
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "platform " << c.platform << " os " << c.osBitness << " value "
                                          << WideToUtf8(c.value));
        regInfo->installerPlatform = c.platform;
        regInfo->SetOsBitness(c.osBitness);
        // Needed for each of these reads to go to HKLM: a new object starts with the User root.
        regInfo->SetRootKey(0);
        // Filled beforehand, so that a read which fails without clearing its output is caught.
        std::wstring data = L"stale";
        EXPECT_EQ(c.code, regInfo->GetRegStringValue(ScratchKey, c.value, data));
        EXPECT_EQ(c.data, data);
        // Taken once per case and kept, since both log checks below must look at the same batch of
        // lines.
        const std::vector<std::string> lines = log.NewLines();
        // Tests only whether the rewrite was logged, not how often: one read may map the path more
        // than once.
        EXPECT_EQ(c.rewritten, CountContaining(lines, "[INFO] newRegPath:SOFTWARE\\WOW6432Node\\KelvoScratchTest") > 0)
            << LinesContaining(lines, "[INFO] newRegPath:").message();
        // The root is logged only once the value has been found, so the missing "Only64" expects
        // no such line.
        EXPECT_TRUE(LinesContaining(lines, "[INFO] keyroot machine:1", c.code == Success ? 1 : 0));
    }
}

TEST_F(RegistryPrimitivesTest, MapToWow64PathRewritesTheFirstCaseSensitiveSoftwarePart)
{
    struct Case {
        int platform;
        int osBitness;
        const wchar_t* key;
        const wchar_t* expected;
    };
    // In this table only platform 2 or bitness 1 turns the rewrite off; 0 and 0, both unset, still
    // rewrite. The node goes in after the first "SOFTWARE\" alone, so the second one in
    // X\SOFTWARE\A\SOFTWARE\B stays as it is. "Software\A" fails on letter case, and a bare
    // "SOFTWARE" has no backslash after it to match.
    const Case cases[] = {
        {1, 2, L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor", L"SOFTWARE\\WOW6432Node\\Kelvo Software\\Kelvo PDF Editor"},
        {0, 0, L"SOFTWARE\\A", L"SOFTWARE\\WOW6432Node\\A"},
        {1, 2, L"X\\SOFTWARE\\A\\SOFTWARE\\B", L"X\\SOFTWARE\\WOW6432Node\\A\\SOFTWARE\\B"},
        {2, 2, L"SOFTWARE\\A", L"SOFTWARE\\A"},
        {1, 1, L"SOFTWARE\\A", L"SOFTWARE\\A"},
        {1, 2, L"Software\\A", L"Software\\A"},
        {1, 2, L"SYSTEM\\CurrentControlSet", L"SYSTEM\\CurrentControlSet"},
        {1, 2, L"SOFTWARE", L"SOFTWARE"},
    };
    for (const Case& c : cases) {
        regInfo->installerPlatform = c.platform;
        regInfo->SetOsBitness(c.osBitness);
        const std::wstring mapped = regInfo->MapToWow64Path(c.key);
        EXPECT_EQ(c.expected, mapped);
        // Logged only when rewritten.
        EXPECT_TRUE(LinesContaining(log.NewLines(), "[INFO] newRegPath:", mapped != c.key ? 1 : 0));
    }
}

// Pins the limit from both sides: 129 characters and a terminating NUL make 130 wchar_t, or 260
// bytes, and one character more is refused as QueryRegistryValueFailure.
TEST_F(RegistryPrimitivesTest, StringValuesUpTo129CharactersRead)
{
    // A current-user read needs a known platform too; with 0 it would end in UnknownPlatform
    // before the length mattered.
    regInfo->installerPlatform = 2;
    regInfo->SetRootKey(1);
    struct Case {
        std::size_t length;
        ErrorCode code;
    };
    for (const Case& c : {Case{0, Success}, Case{1, Success}, Case{129, Success}, Case{130, QueryRegistryValueFailure},
                          Case{300, QueryRegistryValueFailure}}) {
        SCOPED_TRACE(c.length);
        const std::wstring text(c.length, L'x');
        WriteRegString(HKEY_CURRENT_USER, 0, ScratchKey, L"Text", text);
        std::wstring data = L"stale";
        EXPECT_EQ(c.code, regInfo->GetRegStringValue(ScratchKey, L"Text", data));
        // Text that is too long must come back as an empty string, neither cut to the limit nor
        // left as "stale".
        EXPECT_EQ(c.code == Success ? text : std::wstring(), data);
    }
}

TEST_F(RegistryPrimitivesTest, StringDataStopsAtTheFirstNul)
{
    regInfo->installerPlatform = 2;
    regInfo->SetRootKey(1);
    UniqueKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, ScratchKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                             key.put(), nullptr));
    // The literal has 12 characters and the NUL the compiler adds, 26 bytes in all. Leaving off
    // the last wchar_t stores 24 bytes, with the only NUL in the middle.
    const wchar_t twoStrings[] = L"first\0second"; // stored with both parts, no final NUL
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"Multi", 0, REG_SZ, reinterpret_cast<const BYTE*>(twoStrings),
                                            sizeof twoStrings - sizeof(wchar_t)));
    // Six bytes with no NUL at all. The registry stores REG_SZ data just as given, so the reader
    // has to end the string by itself and must not run on past the "c".
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"Unterminated", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(unterminated), sizeof unterminated));
    std::wstring data;
    EXPECT_EQ(Success, regInfo->GetRegStringValue(ScratchKey, L"Multi", data));
    EXPECT_EQ(L"first", data);
    EXPECT_EQ(Success, regInfo->GetRegStringValue(ScratchKey, L"Unterminated", data));
    EXPECT_EQ(L"abc", data);
}

TEST_F(RegistryPrimitivesTest, UnknownPlatformRefusesEvenCurrentUserReads)
{
    // The value is really there, so the refusal below can come only from the platform.
    WriteRegString(HKEY_CURRENT_USER, 0, ScratchKey, L"Value", L"present");
    regInfo->installerPlatform = 0;
    regInfo->SetRootKey(1);
    std::wstring data = L"stale";
    EXPECT_EQ(UnknownPlatform, regInfo->GetRegStringValue(ScratchKey, L"Value", data));
    EXPECT_EQ(L"", data);
    // The log shows the order inside the read: the existence check runs first and finds the value
    // (ret:1), then the platform is refused, before any root is logged.
    const std::vector<std::string> lines = log.NewLines();
    EXPECT_TRUE(LinesContaining(lines, "[INFO] regpath:SOFTWARE\\KelvoScratchTest key:Value\n", 1));
    EXPECT_TRUE(LinesContaining(lines, "[INFO] RegistKeyExsit SOFTWARE\\KelvoScratchTest Value\n", 1));
    EXPECT_TRUE(LinesContaining(lines, "[INFO] ret:1\n", 1));
    EXPECT_TRUE(LinesContaining(lines, "keyroot machine:", 0));
}

TEST_F(RegistryPrimitivesTest, MissingValueOrKeyIsRegistryKeyNotExist)
{
    WriteRegString(HKEY_CURRENT_USER, 0, ScratchKey, L"Other", L"x");
    regInfo->installerPlatform = 2;
    regInfo->SetRootKey(1);
    // First a key that exists without the value, then a key that does not exist. Callers get the
    // same code for both and cannot tell them apart.
    for (const wchar_t* key : {L"SOFTWARE\\KelvoScratchTest", L"SOFTWARE\\KelvoScratchTest\\Missing"}) {
        std::wstring data = L"stale";
        EXPECT_EQ(RegistryKeyNotExist, regInfo->GetRegStringValue(key, L"Value", data));
        EXPECT_EQ(L"", data);
    }
    const std::vector<std::string> lines = log.NewLines();
    // Two lines, because the log is read once after both passes of the loop.
    EXPECT_TRUE(LinesContaining(lines, "[INFO] ret:0\n", 2));
    EXPECT_TRUE(LinesContaining(lines, "[INFO] ret:1", 0));
}

// An empty string counts as existing, and so does a DWORD that a string read could not return. The
// platform is left at its initial 0 here, so this check, unlike GetRegStringValue, works without
// one.
TEST_F(RegistryPrimitivesTest, ValueExistsWhateverItsType)
{
    WriteRegDword(HKEY_CURRENT_USER, 0, ScratchKey, L"Number", 7);
    WriteRegString(HKEY_CURRENT_USER, 0, ScratchKey, L"Empty", L"");
    const RegistryRoot user = RegistryRoot::User;
    EXPECT_TRUE(regInfo->RegValueExists(user, ScratchKey, L"Number", false, true));
    EXPECT_TRUE(regInfo->RegValueExists(user, ScratchKey, L"Empty", false, true));
    EXPECT_FALSE(regInfo->RegValueExists(user, ScratchKey, L"Absent", false, true));
    EXPECT_FALSE(regInfo->RegValueExists(user, ScratchKey + L"\\NoKey", L"Number", false, true));
}

TEST_F(RegistryPrimitivesTest, SetCurUserRegStringValueCreatesOnlyWhenAsked)
{
    // Two levels below the scratch key, neither of them present, so the creating call has to make
    // the whole path.
    const std::wstring key = ScratchKey + L"\\Deep\\Key";
    regInfo->SetRootKey(0); // writes go to HKEY_CURRENT_USER whatever the read root

    EXPECT_EQ(RegistryKeyNotExist, regInfo->SetCurUserRegStringValue(key, L"Switch", L"1", false));
    // A refused write must not leave an empty key behind either.
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, 0, key));
    EXPECT_TRUE(LinesContaining(log.NewLines(), "SetCurUserRegStringValue ", 0));

    EXPECT_EQ(Success, regInfo->SetCurUserRegStringValue(key, L"Switch", L"1", true));
    EXPECT_EQ(L"1", ReadRegString(HKEY_CURRENT_USER, 0, key, L"Switch"));
    EXPECT_TRUE(LinesContaining(log.NewLines(), "[INFO] SetCurUserRegStringValue SOFTWARE\\KelvoScratchTest\\Deep\\Key Switch 1\n", 1));

    // An existing value is overwritten with or without create.
    EXPECT_EQ(Success, regInfo->SetCurUserRegStringValue(key, L"Switch", L"0", false));
    EXPECT_EQ(L"0", ReadRegString(HKEY_CURRENT_USER, 0, key, L"Switch"));
    EXPECT_EQ(Success, regInfo->SetCurUserRegStringValue(key, L"Switch", L"", true));
    EXPECT_EQ(L"", ReadRegString(HKEY_CURRENT_USER, 0, key, L"Switch"));

    // The key exists but not the value: create false still writes nothing.
    EXPECT_EQ(RegistryKeyNotExist, regInfo->SetCurUserRegStringValue(key, L"Other", L"1", false));
    // nullopt means the value is absent; an empty value, as written just above, reads back as L"".
    EXPECT_EQ(std::nullopt, ReadRegString(HKEY_CURRENT_USER, 0, key, L"Other"));
    // The writes went to the user's hive without switching the root that later reads use.
    EXPECT_EQ(RegistryRoot::Machine, regInfo->rootKey);
}

TEST_F(RegistryPrimitivesTest, SetRootKeyKnowsOnlyZeroAndOne)
{
    struct Case {
        int argument;
        RegistryRoot expected;
    };
    // Starts from User, so that the first case, 0, has to change something. The order of the cases
    // matters: 5 is tried while the root is Machine, -1 and 2 while it is User, and each must
    // leave it alone. The return value echoes the argument even when it is ignored.
    regInfo->SetRootKey(1);
    for (const Case& c : {Case{0, RegistryRoot::Machine}, Case{5, RegistryRoot::Machine}, Case{1, RegistryRoot::User},
                          Case{-1, RegistryRoot::User}, Case{2, RegistryRoot::User}}) {
        EXPECT_EQ(c.argument, regInfo->SetRootKey(c.argument));
        EXPECT_EQ(c.expected, regInfo->rootKey) << "after SetRootKey(" << c.argument << ")";
    }
}

TEST(GetProductRegInfoDefaults, FreshObjectWithoutProduct)
{
    PrivateToolLog log;
    StandInProduct::RemoveAll();
    InspectableRegInfo regInfo;
    EXPECT_EQ(ProductTypeNone, regInfo.GetProductType());
    EXPECT_EQ(0, regInfo.installerPlatform);
    EXPECT_EQ(0, regInfo.osBitness);
    EXPECT_EQ(EditionUnknown, regInfo.GetEdition());
    EXPECT_EQ(RegistryRoot::User, regInfo.rootKey);
    EXPECT_TRUE(regInfo.productInfo.subscription);
    EXPECT_EQ(L"", regInfo.GetInstallPath());
    EXPECT_EQ(L"Kelvo PDF Reader", regInfo.GetProductName()); // type 0 names the reader
    for (int wasOff : {regInfo.readerDebugWasOff, regInfo.editorDebugWasOff, regInfo.signLogWasOff,
                       regInfo.aipLogWasOff, regInfo.creatorLogWasOff})
        EXPECT_EQ(-1, wasOff);
    // The name follows the type that was set, with no product installed.
    regInfo.SetProductType(ProductTypeEditor);
    EXPECT_EQ(L"Kelvo PDF Editor", regInfo.GetProductName());
}

} // namespace
