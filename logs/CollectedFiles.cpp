#include "logs/CollectedFiles.h"

#include "core/FileSystem.h"

#include <windows.h>

std::wstring CollectedFiles::Key(const std::wstring& path)
{
    std::wstring key = FileSystem::LongPath(path);
    while (!key.empty() && (key.back() == L'\\' || key.back() == L'/'))
        key.pop_back();
    if (!key.empty())
        ::CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

void CollectedFiles::Copied(const std::wstring& source, std::uint64_t lastWriteTime)
{
    files_[Key(source)] = Outcome{true, lastWriteTime, std::string()};
}

void CollectedFiles::NotCopied(const std::wstring& source, const std::string& why)
{
    const std::wstring key = Key(source);
    files_[key] = Outcome{false, 0, why};
    notCopiedKeys_.push_back(key);
}

std::string CollectedFiles::WhyKept(const std::wstring& path, std::uint64_t lastWriteTime) const
{
    const std::wstring key = Key(path);
    const auto found = files_.find(key);
    if (found != files_.end()) {
        if (!found->second.copied)
            return found->second.why;
        return found->second.lastWriteTime == lastWriteTime ? std::string() : "written since it was collected";
    }
    // Below a folder that could not be copied?
    for (const std::wstring& notCopied : notCopiedKeys_) {
        if (key.size() > notCopied.size() && key.compare(0, notCopied.size(), notCopied) == 0 &&
            key[notCopied.size()] == L'\\')
            return files_.at(notCopied).why;
    }
    return "not collected";
}
