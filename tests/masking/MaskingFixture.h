#pragma once
#include "core/FileSystem.h"
#include "core/ToolLog.h"
#include "masking/DataMasking.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolLogReader.h"
#include "tests/support/UnixLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A scratch folder, the masking of a made-up user name, and the tool log lines written since the
// fixture began.
class MaskingFixture : public ::testing::Test {
protected:
    MaskingFixture();
    ~MaskingFixture() override;

    std::wstring Path(const std::wstring& relative) const { return folder_ / relative; }
    std::string Read(const std::wstring& relative) const { return FileSystem::ReadWholeFile(Path(relative)); }
    void Write(const std::wstring& relative, const std::string& bytes) const { WriteTestFile(Path(relative), bytes); }
    // Names of what is left in a folder (temporary files included).
    std::vector<std::wstring> Names(const std::wstring& relative = L"") const;
    std::vector<std::string> NewToolLogLines() { return toolLog_.NewLines(); }
    // A path in the folder as log lines show it: the user's name hidden.
    std::string LoggedPath(const std::wstring& relative) const;

    // A folder run to be stopped part way: 40 small text files in the folder and one in the
    // subfolder "sub", each holding RunText.
    static constexpr const char* RunText = "token=abcdefgh by kelvoTester\r\n";
    static constexpr const char* MaskedRunText = "token=*****fgh by ***\r\n";
    struct RunOfFiles {
        std::vector<std::wstring> order; // the folder's names as the run meets them
        std::wstring failing;            // a file in the second half, where the run is to stop
        std::string failingContent;      // what it holds (a case may make it bigger)
    };
    RunOfFiles WriteRunOfFiles();
    // After a run stopped at run.failing: the files met before it are masked, it and every later
    // one (the subfolder's too) are byte for byte as they were, none is still open, no temporary
    // file is left and the one line logged holds line. Then removes the files for the next case.
    void ExpectStoppedAt(const RunOfFiles& run, const std::string& line);

    static constexpr const wchar_t* UserName = L"kelvoTester";
    TempFolder logFolder_; // the tool log, apart from the folders masked
    TempFolder folder_;
    DataMasking masking_{UserName};

private:
    ToolLogReader toolLog_;
};

// UTF-16 little-endian bytes of ASCII text.
std::string Utf16Bytes(const std::string& ascii);

