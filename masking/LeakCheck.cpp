#include "masking/LeakCheck.h"

#include "core/FileSystem.h"
#include "masking/rules/NameOccurrences.h"

#include <windows.h>

#include <memory>

namespace {

// Files are read a piece at a time: the memory used does not grow with their size.
constexpr std::size_t PieceBytes = 1024 * 1024;

std::u16string InCase(const std::wstring& name, bool upper)
{
    std::wstring text = name;
    if (!text.empty()) {
        if (upper)
            ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
        else
            ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return std::u16string(text.begin(), text.end());
}

class FolderLeakCheck {
public:
    explicit FolderLeakCheck(const std::wstring& userName)
        : counter_(InCase(userName, false), InCase(userName, true)), piece_(new char[PieceBytes])
    {
    }

    void Walk(const std::wstring& folder, const std::wstring& skipName, LeakCheckResult& result)
    {
        for (const FileSystem::Entry& entry : FileSystem::ListFolder(folder)) {
            if (entry.isLink() || (!skipName.empty() && entry.name == skipName))
                continue;
            LeakFinding finding;
            finding.path = entry.path;
            finding.folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            finding.inName = InName(entry.name);
            if (finding.folder) {
                Walk(entry.path, std::wstring(), result);
            } else {
                finding.inContent = InContent(entry.path);
                ++result.filesRead;
            }
            if (finding.inName + finding.inContent == 0)
                continue;
            result.total += finding.inName + finding.inContent;
            result.findings.push_back(finding);
        }
    }

private:
    std::uint64_t InName(const std::wstring& name)
    {
        counter_.Write(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(wchar_t));
        return counter_.Finish();
    }

    std::uint64_t InContent(const std::wstring& path)
    {
        const UniqueFile file = FileSystem::OpenForReading(path);
        for (;;) {
            const std::size_t read = FileSystem::ReadSome(file, piece_.get(), PieceBytes, path);
            if (read == 0)
                break;
            counter_.Write(piece_.get(), read);
        }
        return counter_.Finish();
    }

    NameOccurrences counter_;
    std::unique_ptr<char[]> piece_;
};

} // namespace

LeakCheckResult CheckForUserName(const std::wstring& folder, const std::wstring& userName, const std::wstring& skipName)
{
    LeakCheckResult result;
    if (userName.size() < ShortestCheckedName)
        return result;
    result.checked = true;
    FolderLeakCheck(userName).Walk(folder, skipName, result);
    return result;
}
