/*
 * Compares the log source list that the manager builds with a list the test puts together itself
 * from the fixture's folders. Both are plain rows of path, kind and category, and they must agree
 * in number, order and exact text. Each test changes one thing about the product (its plug-in
 * registration, its type or its edition) and asks for the table again. No log files are planted,
 * because only the table is checked and not what a collection copies.
 */
#include "tests/logs/LogPlaces.h"

#include "core/FileSystem.h"

namespace {

// Paths are compared as text, so the mix of '/' and '\' here is part of the expectation. The
// edition folder brings its own trailing slash or is empty: "Evergreen/" gives ".../Kelvo
// Software/Evergreen/Kelvo PDF Editor", and "" gives ".../Kelvo Software/Kelvo PDF Editor". The
// install path already ends with '\', so its row adds no separator.
std::vector<LogSource> ExpectedRows(const std::wstring& appData, const std::wstring& desktop,
                                    const std::wstring& install, const std::wstring& editionFolder,
                                    const std::wstring& productName = L"Kelvo PDF Editor")
{
    const std::wstring local = appData + L"\\Local\\" + productName;
    const std::wstring roaming = appData + L"/Roaming/Kelvo Software/" + editionFolder;
    const std::wstring product = roaming + productName;
    const std::wstring temp = appData + L"\\Local\\Temp";
    return {
        {local + L"\\glog", WholeFolder, L""},
        {L"C:\\ProgramData\\Kelvo Software\\" + productName + L"\\Kelvo Service\\Log", TextFilesInFolder, L"Update"},
        {appData + L"\\Roaming\\Kelvo Software\\AIP\\mip", WholeFolder, L"AIP"},
        {local, LogFilesInFolder, L"AppdataLocal"},
        {install + L"Kelvo Service", TextFilesInFolder, L""},
        {roaming + L"AIP", WholeFolder, L""},
        {roaming + L"Kelvo PDF Creator\\Composer-Log", WholeFolder, L""},
        {product + L"\\CaptureLog", WholeFolder, L""},
        {appData + L"\\Local\\Microsoft\\MSIPC\\Logs", WholeFolder, L"RMS"},
        {desktop + L"\\Tagwise.Log", SingleFile, L"AIP"},
        {product + L"\\RiVurUred\\rivurured.log", SingleFile, L""},
        {temp + L"\\log.txt", SingleFile, L"Temp"},
        {temp + L"\\install_steps.log", SingleFile, L"Temp"},
        {desktop + L"\\Quillmark.Log", SingleFile, L""},
        {desktop + L"\\Glancer.log", SingleFile, L""},
        {product + L"\\Log", WholeFolder, L"AppdataRoaming"},
        {temp + L"\\KelPrint", LogFilesInFolder, L"KelPrint"},
        {temp + L"\\Kelvo_PDF_Editor_", FilesByNamePart, L"Temp"},
        {local, CrashReportFolder, L"Dump"},
        {product + L"\\macros", MacroFolder, L"Macros"},
    };
}

// A differing count ends this function at once, which keeps the loop from indexing past the
// shorter list. Differences in single rows are all reported.
void ExpectRows(const std::vector<LogSource>& expected, const std::vector<LogSource>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Rows are numbered from 1 in failure messages, so "row 1" is the glog folder.
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        EXPECT_EQ(expected[i].path, actual[i].path);
        EXPECT_EQ(expected[i].kind, actual[i].kind);
        EXPECT_EQ(expected[i].category, actual[i].category);
    }
}

class LogSourceTable : public LogPlaces {};

TEST_F(LogSourceTable, TwentyRowsInOrderWhateverExists)
{
    ExpectRows(ExpectedRows(appData, desktop, install, L"Evergreen/"), manager->BuildLogSources());
}

TEST_F(LogSourceTable, ActionPluginFolderIsTheLastRowOnlyWhenItExists)
{
    const std::wstring folder = flowbench + L"\\by plug-in";
    RegisterActionPluginLogFolder(folder);
    EXPECT_EQ(20u, manager->BuildLogSources().size()) << "registered but missing";

    // The registration stays the same between the two calls; only the folder's existence changes,
    // and that turns 20 rows into 21.
    FileSystem::MakeDirectories(folder);
    std::vector<LogSource> expected = ExpectedRows(appData, desktop, install, L"Evergreen/");
    expected.push_back({folder, LogFilesInFolder, L"Flowbench"});
    ExpectRows(expected, manager->BuildLogSources());
}

TEST_F(LogSourceTable, ReaderNamesItsOwnFoldersOnly)
{
    regInfo->SetProductType(ProductTypeReader);
    const std::vector<LogSource> rows = manager->BuildLogSources();
    // The type is set back before the comparison, so the tear-down runs with the editor again even
    // when rows differ.
    regInfo->SetProductType(ProductTypeEditor);
    // The creator's, the AIP and the name-part rows keep their fixed names.
    ExpectRows(ExpectedRows(appData, desktop, install, L"Evergreen/", L"Kelvo PDF Reader"), rows);
}

struct EditionCase {
    const char* name;
    StandInVariant variant;
    const wchar_t* editionFolder;
};

// LogPlaces already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LogSourceTableByEdition : public LogPlaces, public testing::WithParamInterface<EditionCase> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() is valid here.
    LogSourceTableByEdition() : LogPlaces(GetParam().variant) {}
};

TEST_P(LogSourceTableByEdition, RoamingRowsCarryTheEditionFolder)
{
    ExpectRows(ExpectedRows(appData, desktop, install, GetParam().editionFolder), manager->BuildLogSources());
}

// The case name ends the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Editions, LogSourceTableByEdition,
                         testing::Values(EditionCase{"Perpetual", StandInVariant::Editor64Perpetual, L"Perpetual/"},
                                         EditionCase{"NoEdition", StandInVariant::Editor64NoEdition, L""},
                                         EditionCase{"Evergreen32", StandInVariant::Editor32Evergreen, L"Evergreen/"}),
                         [](const testing::TestParamInfo<EditionCase>& param) { return std::string(param.param.name); });

} // namespace
