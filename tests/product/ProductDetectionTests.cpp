// Detection of the stand-in editor installed by msiexec into the test prefix, and the process
// list with stand-in editor processes.
#include "tests/product/ProductTestSupport.h"

#include "core/TextConversion.h"
#include "tests/support/StandInProduct.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/ToolLogReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

// The editor's key in the machine's registry. Cases delete it with an explicit view flag, because
// the 32-bit and 64-bit views hold separate copies.
const std::wstring MachineKey = L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor";

// Unlike a suite with one shared installation, each case here installs the variant it needs,
// starting from a machine with none and leaving none behind.
class ProductDetectionTest : public ::testing::Test {
protected:
    void SetUp() override { StandInProduct::RemoveAll(); }
    void TearDown() override { StandInProduct::RemoveAll(); }
    PrivateToolLog log;
};

TEST_F(ProductDetectionTest, NothingInstalled)
{
    InspectableRegInfo regInfo;
    EXPECT_EQ(ProductTypeNone, regInfo.GetProductType());
    EXPECT_EQ(0, regInfo.installerPlatform);
    // The buffer is filled beforehand to show that a negative answer does not write to it.
    wchar_t code[260] = L"untouched";
    EXPECT_FALSE(regInfo.IsProductInstalled(ProductTypeEditor, code));
    EXPECT_STREQ(L"untouched", code);
    EXPECT_FALSE(regInfo.IsProductInstalled(ProductTypeReader, nullptr));

    // Forcing the type takes the reads below past detection, so they have to discover for
    // themselves that no installation is there.
    regInfo.SetProductType(ProductTypeEditor);
    std::wstring version = L"stale";
    EXPECT_EQ(UninstallFailure, regInfo.GetInstalledVersion(version));
    EXPECT_EQ(L"stale", version);
    ProductInfo info;
    EXPECT_EQ(UninstallFailure, regInfo.GetProductInfo(info));
}

TEST_F(ProductDetectionTest, EachInstallationIsDescribed)
{
    struct Case {
        StandInVariant variant;
        int platform;
        const wchar_t* platformText;
        const wchar_t* version;
        bool subscription;
        int edition;
        const wchar_t* versionKey;
        const wchar_t* installPath;
    };
    const Case cases[] = {
        {StandInVariant::Editor64Evergreen, 2, L"x64", L"2024.1.0.9876", true, EditionEvergreen,
         L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen", L"C:\\Program Files\\Kelvo Software\\Kelvo PDF Editor\\"},
        {StandInVariant::Editor64Perpetual, 2, L"x64", L"2024.1.0.9876", false, EditionPerpetual,
         L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Perpetual\\2024.0",
         L"C:\\Program Files\\Kelvo Software\\Kelvo PDF Editor\\"},
        {StandInVariant::Editor64NoEdition, 2, L"x64", L"2024.1.0.9876", false, EditionUnknown,
         L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor 2024.0", L"C:\\Program Files\\Kelvo Software\\Kelvo PDF Editor\\"},
        {StandInVariant::Editor32Evergreen, 1, L"x86", L"12.3.0.100", true, EditionEvergreen,
         L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen",
         L"C:\\Program Files (x86)\\Kelvo Software\\Kelvo PDF Editor\\"},
        {StandInVariant::Editor32Perpetual, 1, L"x86", L"12.3.0.100", false, EditionPerpetual,
         L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Perpetual\\12.0",
         L"C:\\Program Files (x86)\\Kelvo Software\\Kelvo PDF Editor\\"},
        {StandInVariant::Editor32NoEdition, 1, L"x86", L"12.3.0.100", false, EditionUnknown,
         L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor 12.0",
         L"C:\\Program Files (x86)\\Kelvo Software\\Kelvo PDF Editor\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "variant " << static_cast<int>(c.variant));
        StandInProduct product(c.variant);
        // Skips what is logged up to here, so that the lines counted below belong to this variant
        // alone.
        log.SkipToEnd();
        InspectableRegInfo regInfo;
        EXPECT_EQ(ProductTypeEditor, regInfo.GetProductType());
        EXPECT_EQ(c.platform, regInfo.installerPlatform);
        EXPECT_EQ(RegistryRoot::User, regInfo.rootKey) << "detection reads the machine's keys without choosing a root";
        wchar_t code[260] = {};
        EXPECT_TRUE(regInfo.IsProductInstalled(ProductTypeEditor, code));
        EXPECT_EQ(product.productCode(), code);

        regInfo.SetOsBitness(2);
        ProductInfo info;
        ASSERT_EQ(Success, regInfo.GetProductInfo(info));
        EXPECT_EQ(c.platformText, info.platform);
        EXPECT_EQ(c.version, info.version);
        EXPECT_EQ(c.subscription, info.subscription);
        EXPECT_EQ(L"Kelvo PDF Editor", info.productName);
        EXPECT_EQ(L"en-US", info.language);
        EXPECT_EQ(c.installPath, info.installPath);
        // No editor process has been started, so the memory field holds this text and the call
        // still succeeds.
        EXPECT_EQ(L"Kelvo PDF Editor not running", info.memoryUsage);
        EXPECT_EQ(c.edition, regInfo.GetEdition());
        EXPECT_EQ(c.versionKey, regInfo.GetVersionKeyPath());
        EXPECT_EQ(c.installPath, regInfo.GetInstallPath());
        // The object keeps its own record beside the caller's, and a successful read fills both.
        EXPECT_EQ(info.version, regInfo.productInfo.version);
        EXPECT_EQ(RegistryRoot::User, regInfo.rootKey);
        const std::vector<std::string> lines = log.NewLines();
        // The spelling "intall" is what the log line holds, so the search has to match it letter
        // for letter. The line end in the text makes sure that the version stops there.
        EXPECT_TRUE(LinesContaining(lines, std::string("[INFO] intall version:") +
                                               (c.platform == 2 ? "2024.1.0.9876\n" : "12.3.0.100\n")));
        // A 32-bit installation is read through the WOW6432Node branch explicitly.
        const std::size_t rewritten =
            CountContaining(lines, "[INFO] newRegPath:SOFTWARE\\WOW6432Node\\Kelvo Software\\Kelvo PDF Editor");
        // Checked in both directions: a 32-bit installation logs at least one rewritten path and a
        // 64-bit one logs none.
        EXPECT_EQ(c.platform == 1, rewritten > 0) << LinesContaining(lines, "[INFO] newRegPath:").message();
    }
}

TEST_F(ProductDetectionTest, EditionAndVersionKeyFollowTheValues)
{
    StandInProduct product(StandInVariant::Editor64Perpetual);
    struct Case {
        const wchar_t* evergreen; // nullptr: value missing
        const wchar_t* version;
        bool subscription;
        int edition;
        const wchar_t* versionKey;
    };
    // Only the exact text "1" means a subscription; "true", "11" and " 1" all read as perpetual,
    // and a missing value gives the unknown edition. The version part is cut at the first dot and
    // gets ".0": "3.5" becomes 3.0, "12" without a dot becomes 12.0, and an empty version leaves
    // just ".0".
    const Case cases[] = {
        {L"1", L"2024.1.0.9876", true, EditionEvergreen, L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Evergreen"},
        {L"0", L"2024.1.0.9876", false, EditionPerpetual, L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Perpetual\\2024.0"},
        {L"true", L"2024.1", false, EditionPerpetual, L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Perpetual\\2024.0"},
        {L"11", L"12", false, EditionPerpetual, L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Perpetual\\12.0"},
        {L" 1", L"3.5", false, EditionPerpetual, L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor\\Perpetual\\3.0"},
        {nullptr, L"2024.1.0.9876", false, EditionUnknown, L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor 2024.0"},
        {nullptr, L"", false, EditionUnknown, L"SOFTWARE\\Kelvo Software\\Kelvo PDF Editor .0"},
    };
    // One object goes through all rows, so each read also has to replace the edition and key left
    // by the row before.
    InspectableRegInfo regInfo;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << WideToUtf8(c.version));
        product.SetProductValue(L"bEvergreen", c.evergreen);
        product.SetDisplayVersion(c.version);
        ProductInfo info;
        ASSERT_EQ(Success, regInfo.GetProductInfo(info));
        EXPECT_EQ(c.subscription, info.subscription);
        EXPECT_EQ(c.edition, regInfo.GetEdition());
        EXPECT_EQ(c.versionKey, regInfo.GetVersionKeyPath());
    }
}

TEST_F(ProductDetectionTest, InstallPathEndsInASeparator)
{
    StandInProduct product(StandInVariant::Editor64Evergreen);
    // A backslash is added only where no separator ends the path. A forward slash counts as one
    // and is kept, and an empty path becomes a single backslash.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Program Files\\App", L"C:\\Program Files\\App\\"},
        {L"C:\\Program Files\\App\\", L"C:\\Program Files\\App\\"},
        {L"C:/Program Files/App/", L"C:/Program Files/App/"},
        {L"", L"\\"},
    };
    InspectableRegInfo regInfo;
    for (const auto& [stored, expected] : cases) {
        product.SetProductValue(L"InstallPath", stored);
        ProductInfo info;
        ASSERT_EQ(Success, regInfo.GetProductInfo(info));
        EXPECT_EQ(expected, info.installPath);
        EXPECT_EQ(expected, regInfo.GetInstallPath());
    }
}

TEST_F(ProductDetectionTest, FailedReadKeepsThePreviousRecord)
{
    StandInProduct product(StandInVariant::Editor64Evergreen);
    InspectableRegInfo regInfo;
    ProductInfo first;
    ASSERT_EQ(Success, regInfo.GetProductInfo(first));

    // The missing language makes the next read fail. The path and edition change along with it, so
    // that old and new values can be told apart afterwards.
    product.SetProductValue(L"packagelang", nullptr);
    product.SetProductValue(L"InstallPath", L"D:\\Elsewhere");
    product.SetProductValue(L"bEvergreen", L"0");
    ProductInfo second;
    EXPECT_EQ(RegistryKeyNotExist, regInfo.GetProductInfo(second));
    // The caller's record holds what was read before the failing step; the object's is the old one.
    EXPECT_EQ(L"x64", second.platform);
    EXPECT_EQ(L"2024.1.0.9876", second.version);
    // The new "0" was read before the failure, while the object's own record still says true
    // below.
    EXPECT_FALSE(second.subscription);
    EXPECT_EQ(L"", second.language);
    // The path is read after the language, so the failing step leaves it empty here and
    // "D:\Elsewhere" is never seen.
    EXPECT_EQ(L"", second.installPath);
    EXPECT_EQ(product.installPath(), regInfo.GetInstallPath());
    EXPECT_TRUE(regInfo.productInfo.subscription);
    EXPECT_EQ(EditionPerpetual, regInfo.GetEdition()) << "the edition is taken before the failing step";

    product.SetProductValue(L"packagelang", L"de-DE");
    // With the language back, the missing path is now the step that fails, and with the same code.
    product.SetProductValue(L"InstallPath", nullptr);
    EXPECT_EQ(RegistryKeyNotExist, regInfo.GetProductInfo(second));
}

TEST_F(ProductDetectionTest, WithoutTheWin64MarkerTheInstallationReadsAs32Bit)
{
    StandInProduct product(StandInVariant::Editor64Evergreen);
    InspectableRegInfo regInfo;
    EXPECT_EQ(2, regInfo.installerPlatform);

    // The machine key is then looked for under WOW6432Node, where only the marker is.
    DeleteRegTree(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, MachineKey);
    // Puts back just the marker that shows an installation exists, without any of the values a
    // full read needs.
    WriteRegString(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, MachineKey, L"InstallAppName", L"Kelvo PDF Editor");
    product.SetProductValue(L"bWin64Installer", nullptr);
    EXPECT_EQ(1, regInfo.GetInstallerPlatform());
    ProductInfo info;
    // Which failure comes back is left open; what matters is that the read does not succeed from
    // the 64-bit values.
    EXPECT_NE(Success, regInfo.GetProductInfo(info));
    EXPECT_EQ(1, regInfo.installerPlatform);
    // The platform's text is filled in before the step that fails, so the caller sees it even
    // without a version.
    EXPECT_EQ(L"x86", info.platform);
}

TEST_F(ProductDetectionTest, PlatformProbesLookInTheViewOfThePlatformKnownSoFar)
{
    // A 64-bit installation whose markers are in the 64-bit view only.
    StandInProduct product(StandInVariant::Editor64Evergreen);
    DeleteRegTree(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, MachineKey);

    InspectableRegInfo regInfo;
    EXPECT_EQ(ProductTypeEditor, regInfo.GetProductType());
    EXPECT_EQ(0, regInfo.installerPlatform) << "a fresh object probes without a view flag, which is the 32-bit view";
    struct Case {
        int knownPlatform;
        int found;
    };
    // Starting from 0 or 1 the probe looks in the 32-bit view, emptied above, and finds 0;
    // starting from 2 it looks in the 64-bit view and finds 2.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 2}}) {
        regInfo.installerPlatform = c.knownPlatform;
        EXPECT_EQ(c.found, regInfo.GetInstallerPlatform()) << "platform known so far " << c.knownPlatform;
        EXPECT_EQ(c.knownPlatform, regInfo.installerPlatform) << "only the callers store the result";
    }
}

TEST_F(ProductDetectionTest, WithoutAnyMarkerThePlatformIsUnknown)
{
    StandInProduct product(StandInVariant::Editor32Perpetual);
    InspectableRegInfo regInfo;
    EXPECT_EQ(1, regInfo.installerPlatform);
    // With this value gone the 32-bit installation has no marker left, although its other values
    // are still there.
    product.SetProductValue(L"InstallAppName", nullptr);

    ProductInfo info;
    EXPECT_EQ(UnknownPlatform, regInfo.GetProductInfo(info));
    // The 1 found when the object was made must not survive a probe that finds nothing.
    EXPECT_EQ(0, regInfo.installerPlatform);
    // An unknown platform is shown as x64 too, so this text alone does not tell a 64-bit
    // installation; the returned code does.
    EXPECT_EQ(L"x64", info.platform);
    EXPECT_EQ(L"", info.version);
    EXPECT_EQ(L"", regInfo.GetInstallPath());
}

TEST_F(ProductDetectionTest, MissingDisplayVersionIsRegistryKeyNotExist)
{
    StandInProduct product(StandInVariant::Editor32Perpetual);
    InspectableRegInfo regInfo;
    // Only the uninstall entry goes; the product itself can still be found. That is why the code
    // differs from the UninstallFailure given when nothing is installed.
    DeleteRegTree(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY,
                  L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product.productCode());
    std::wstring version = L"stale";
    EXPECT_EQ(RegistryKeyNotExist, regInfo.GetInstalledVersion(version));
    EXPECT_EQ(L"stale", version);
}

TEST_F(ProductDetectionTest, RunningEditorsAreSummed)
{
    StandInProduct product(StandInVariant::Editor64Evergreen);
    // The two sizes make at least 100 MiB, which with the starting 10.0 gives the lower bound of
    // 110 checked below. The image names differ in case, so the sum also needs a search that
    // ignores it.
    StandInProcess big(L"KelvoPDFEditor.exe", 60);
    StandInProcess small(L"kelvopdfeditor.EXE", 40);
    InspectableRegInfo regInfo;

    double megabytes = 10.0; // added to, not replaced
    ASSERT_EQ(Success, regInfo.GetProcessMemoryUsage(L"KelvoPDFEditor.exe", megabytes));
    const double expected = 10.0 + big.workingSetMiB() + small.workingSetMiB();
    // A working set can shift a little between the two measurements, hence the tolerance.
    EXPECT_NEAR(expected, megabytes, 1.0);
    EXPECT_GE(megabytes, 110.0);

    ProductInfo info;
    ASSERT_EQ(Success, regInfo.GetProductInfo(info));
    const std::wstring& usage = info.memoryUsage;
    EXPECT_TRUE(std::regex_match(WideToUtf8(usage), std::regex("[0-9]+\\.[0-9]{2}MB"))) << WideToUtf8(usage);
    // The product information sums from zero, so the 10.0 put in by hand above is taken off again.
    EXPECT_NEAR(expected - 10.0, std::stod(usage), 1.0);
}

// An editor no other process may open (elevated, or another account's) still runs: it is left out
// of the sum, and when it is the only one the memory is "not readable", which is no failure of the
// product information.
TEST_F(ProductDetectionTest, AnEditorThatCannotBeOpenedRunsWithItsMemoryUnread)
{
    StandInProduct product(StandInVariant::Editor64Evergreen);
    InspectableRegInfo regInfo;
    const StandInProcess closed(L"KelvoPDFEditor.exe", 0, true);
    // Listing processes by name does not require opening them, so this one is found even though
    // its memory cannot be read.
    ASSERT_EQ(std::vector<std::uint32_t>{closed.id()}, regInfo.FindProcessIds(L"KelvoPDFEditor.exe"));
    double megabytes = 1.5;
    // A separate code from GetProcessIdFailure, which is the answer when no such process runs at
    // all. The caller's sum stays as it was in both cases.
    EXPECT_EQ(GetMemoryInfoFailure, regInfo.GetProcessMemoryUsage(L"KelvoPDFEditor.exe", megabytes));
    EXPECT_EQ(1.5, megabytes);
    ProductInfo info;
    ASSERT_EQ(Success, regInfo.GetProductInfo(info));
    EXPECT_EQ(L"Kelvo PDF Editor running, memory not readable", info.memoryUsage);

    // With one readable process beside the closed one the call succeeds, so a failed opening must
    // skip that process and not end the sum.
    const StandInProcess open(L"KelvoPDFEditor.exe", 30);
    megabytes = 0.0;
    ASSERT_EQ(Success, regInfo.GetProcessMemoryUsage(L"KelvoPDFEditor.exe", megabytes));
    EXPECT_NEAR(open.workingSetMiB(), megabytes, 1.0) << "the one that can be read, alone";
}

TEST_F(ProductDetectionTest, NoRunningProcessLeavesTheSumAlone)
{
    InspectableRegInfo regInfo;
    double megabytes = 1.5;
    EXPECT_EQ(GetProcessIdFailure, regInfo.GetProcessMemoryUsage(L"KelvoPDFEditor.exe", megabytes));
    EXPECT_EQ(1.5, megabytes);
}

TEST_F(ProductDetectionTest, ImageNamesCompareWithoutCase)
{
    StandInProcess lower(L"kelvopdfeditor.EXE");
    StandInProcess upper(L"KELVOPDFEDITOR.exe");
    // Has the searched name's stem as its beginning, so a search by prefix would wrongly return
    // three processes.
    StandInProcess other(L"KelvoPDFEditor2.exe");
    InspectableRegInfo regInfo;

    const auto ids = regInfo.FindProcessIds(L"KelvoPDFEditor.exe");
    ASSERT_EQ(2u, ids.size());
    // The order of the ids is not fixed, so each one is looked up in the list instead of being
    // compared by position.
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), lower.id()));
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), upper.id()));
    // Names lacking the extension, the last letter or the first letter, and the empty name, must
    // match nothing: only the whole image name counts.
    for (const wchar_t* name : {L"KelvoPDFEditor", L"KelvoPDFEditor.ex", L"elvoPDFEditor.exe", L""})
        EXPECT_TRUE(regInfo.FindProcessIds(name).empty());
    EXPECT_EQ(std::vector<std::uint32_t>{other.id()}, regInfo.FindProcessIds(L"kelvopdfeditor2.exe"));
}

} // namespace
