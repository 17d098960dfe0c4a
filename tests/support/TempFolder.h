#pragma once
#include <cstddef>
#include <string>

// A fresh, empty folder for one test, deleted with everything in it (links removed as links)
// when the object goes. By default it lies in the Wine user's %TEMP%.
class TempFolder {
public:
    TempFolder();
    explicit TempFolder(const std::wstring& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return path_; }
    // path() + "\" + relative
    std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

private:
    std::wstring path_;
};

// Writes bytes to a file, creating missing folders; the test fails on error.
void WriteTestFile(const std::wstring& path, const std::string& bytes);

// A folder path below parent of exactly length characters, made of names of up to 50 'x'.
std::wstring FolderPathOfLength(const std::wstring& parent, std::size_t length);
