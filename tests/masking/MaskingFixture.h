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

    static constexpr const wchar_t* UserName = L"kelvoTester";
    TempFolder logFolder_; // the tool log, apart from the folders masked
    TempFolder folder_;
    DataMasking masking_{UserName};

private:
    ToolLogReader toolLog_;
};

// UTF-16 little-endian bytes of ASCII text.
std::string Utf16Bytes(const std::string& ascii);

