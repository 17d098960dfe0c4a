#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a collection did with each source file it took: copied (as the file was then) or not, and
// why. The clean-up that follows a collection asks it before deleting anything, so that a log is
// never deleted that is not in the output folder as it is now.
class CollectedFiles {
public:
    // source was copied as it was at lastWriteTime.
    void Copied(const std::wstring& source, std::uint64_t lastWriteTime);
    // source (a file, or a folder with everything below it) was not copied; why: a short reason.
    void NotCopied(const std::wstring& source, const std::string& why);

    // Why path, a file the collection takes, must stay; empty when its copy is in the output and
    // it has not been written since.
    std::string WhyKept(const std::wstring& path, std::uint64_t lastWriteTime) const;

private:
    struct Outcome {
        bool copied = false;
        std::uint64_t lastWriteTime = 0;
        std::string why;
    };
    // Paths in one spelling ("\\?\" form, lower case), so that the clean-up's spelling of a path
    // finds the collection's.
    static std::wstring Key(const std::wstring& path);

    std::map<std::wstring, Outcome> files_;
    std::vector<std::wstring> notCopiedKeys_;
};
